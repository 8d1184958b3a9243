// Free stack space, for code that recurses as deep as its input goes.
//
// A DOS program measured the room between its heap and its stack pointer.
// Here it is the room left below the process's stack limit, from a base
// marked near the start of the program, less a reserve for the calls that
// the deepest level still makes.
#pragma once

#include <cstddef>

namespace dos {

// Marks the current depth as the base; call it near the start of main.
void mark_stack_base();

// Bytes of stack still free at the caller's depth (0 when there are none).
std::size_t free_stack();

}  // namespace dos
