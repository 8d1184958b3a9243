#include "dos/stack_space.h"

#include <sys/resource.h>

#include <cstdint>

namespace dos {
namespace {

std::uintptr_t base = 0;
std::size_t usable = 0;

// Kept back from the limit: what lies above the base (the start-up code and
// the environment) and what the deepest level still calls (formatted output,
// the library lookups).
constexpr std::size_t kReserve = 1024 * 1024;
// The stack assumed when the limit is "unlimited".
constexpr std::size_t kDefaultStack = 8 * 1024 * 1024;

[[gnu::noinline]] std::uintptr_t here() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

void mark_stack_base() {
  base = here();
  std::size_t limit = kDefaultStack;
  struct rlimit rl;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
    limit = static_cast<std::size_t>(rl.rlim_cur);
  usable = limit > kReserve ? limit - kReserve : 0;
}

std::size_t free_stack() {
  if (base == 0) mark_stack_base();
  std::uintptr_t now = here();
  std::size_t used = now < base ? base - now : 0;  // the stack grows down
  return used >= usable ? 0 : usable - used;
}

}  // namespace dos
