#include "make/engine/out_of_memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace engine {

void out_of_memory() {
  std::fputs("Can't alloc -- out of memory (aborting!)\n", stderr);
  std::exit(1);
}

void install_out_of_memory_handler() { std::set_new_handler(out_of_memory); }

}  // namespace engine
