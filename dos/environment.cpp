/*
 * Looks names up with std::getenv; the caller must not free the result.
 */
#include "dos/environment.h"

#include <cstdlib>

namespace dos {

const char* get_env(const char* name) { return std::getenv(name); }

}  // namespace dos
