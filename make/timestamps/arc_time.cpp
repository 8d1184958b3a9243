#include "make/timestamps/arc_time.h"

int arc_time(char*, std::uint16_t*, std::uint16_t*) { return -1; }
