// dosmake itself: the command line, the choice of makefile, the run and
// the exit status.
#pragma once

namespace engine {

// The whole program: returns the exit status.
int make_main(int argc, char** argv);

}  // namespace engine
