#include "make/engine/out_of_memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "dos/allocation.h"

namespace engine {

void out_of_memory() {
  std::fputs("Can't alloc -- out of memory (aborting!)\n", stderr);
  std::exit(1);
}

// Work that can do without what it was allocating for (asking ahead on
// other threads) catches the failure itself.  Memory held only to save time
// (the fetch's) is given up before the program ends; the allocation is then
// tried again.
void install_out_of_memory_handler() {
  std::set_new_handler([] {
    if (dos::allocation_may_fail()) throw std::bad_alloc();
    if (!dos::give_back_memory()) out_of_memory();
  });
}

}  // namespace engine
