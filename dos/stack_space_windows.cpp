// Free stack space on Windows: the room left in the main thread's stack,
// whose size the program's header sets (8 MB here, as a Linux default; see
// dos/CMakeLists.txt), less a reserve for the guard pages and for the calls
// that the deepest level still makes.
#include <windows.h>

#include <cstdint>

#include "dos/stack_space.h"

namespace dos {
namespace {

std::uintptr_t lowest = 0;  // the lowest address the stack may reach

constexpr std::size_t kReserve = 512 * 1024;

[[gnu::noinline]] std::uintptr_t here() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

void mark_stack_base() {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<void*>(here()), &region, sizeof region) != 0)
    lowest = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
}

std::size_t free_stack() {
  if (lowest == 0) mark_stack_base();
  std::uintptr_t now = here();
  std::size_t room = now > lowest ? now - lowest : 0;  // the stack grows down
  return room <= kReserve ? 0 : room - kReserve;
}

}  // namespace dos
