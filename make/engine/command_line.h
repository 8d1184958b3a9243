// The entry of dosmake: the command line, the choice of makefile, the run.
#pragma once

namespace engine {

// Writes the usage text to standard output.
void usage();

// The whole program: returns the exit status.
int make_main(int argc, char** argv);

}  // namespace engine
