// The one answer make has to an allocation that fails.
#pragma once

namespace engine {

// Writes "Can't alloc -- out of memory (aborting!)" to standard error and
// ends the program with status 1; open streams are flushed on the way out.
[[noreturn]] void out_of_memory();

// Makes every failed allocation of the program end in out_of_memory.
void install_out_of_memory_handler();

}  // namespace engine
