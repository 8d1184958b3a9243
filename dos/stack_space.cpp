#include "dos/stack_space.h"

#include <sys/resource.h>

#include <cstdint>

namespace dos {
namespace {

std::uintptr_t base = 0;
std::size_t allowance = kStackBudget;

// Room kept back from the real limit for the deepest call the recursion
// makes at its leaves (library lookups, formatted output).
constexpr std::size_t kReserve = 256 * 1024;

std::uintptr_t here() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

}  // namespace

void mark_stack_base() {
  base = here();
  allowance = kStackBudget;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // The stack already used below the base counts against the real limit too;
    // a megabyte covers what the program and its start-up use above main.
    std::size_t real = static_cast<std::size_t>(limit.rlim_cur);
    std::size_t usable = real > kReserve + 1024 * 1024 ? real - kReserve - 1024 * 1024 : 0;
    if (usable < allowance) allowance = usable;
  }
}

std::size_t free_stack() {
  if (base == 0) mark_stack_base();
  std::uintptr_t now = here();
  std::size_t used = now < base ? base - now : 0;  // the stack grows down
  return used >= allowance ? 0 : allowance - used;
}

}  // namespace dos
