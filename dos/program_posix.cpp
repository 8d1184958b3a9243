#include "dos/program.h"

namespace dos {

// On a POSIX system the standard handles carry bytes as they are already.
void start_program() {}

}  // namespace dos
