// Free stack space, for code that recurses as deep as its input goes.
//
// A DOS program measured the room between its heap and its stack pointer.
// Here the measure is a budget of our own: the stack used since the base
// was marked, against a fixed allowance (enough for thousands of levels of
// a small frame), and never more than the real stack limit leaves.
#pragma once

#include <cstddef>

namespace dos {

// The allowance, in bytes, that deep recursion may use from the base on.
constexpr std::size_t kStackBudget = 2 * 1024 * 1024;

// Marks the current depth as the base; call it before recursion starts.
void mark_stack_base();

// Bytes of the budget still free at the caller's depth (0 when exhausted).
std::size_t free_stack();

}  // namespace dos
