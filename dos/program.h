// What every program does first.
#pragma once

namespace dos {

// Sets up the standard handles as the programs expect them on every system:
// bytes go through as they are written (a DOS text line is written with its
// CR LF already), and the arguments are the words as typed, never expanded.
// Call it first thing in main.
void start_program();

}  // namespace dos
