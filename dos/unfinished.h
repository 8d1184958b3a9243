// The files still being written (interrupts.h), for the code of each system
// that ends a program early.  Only dos/ uses this.
#pragma once

namespace dos::unfinished {

// Removes every file still marked as being written.  In a signal handler,
// with `free_paths` false, no memory is freed.
void remove_all(bool free_paths);

// Removes the file at `path`; each system has its own (for signal handlers,
// a call that is safe there).
void remove_path(const char* path);

}  // namespace dos::unfinished
