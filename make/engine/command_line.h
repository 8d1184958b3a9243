// The entry of dosmake: the command line, the choice of makefile, the run.
#pragma once

namespace dos {
class Messages;
}

namespace engine {

// Reports the usage text.
void usage(dos::Messages& messages);

// The whole program: returns the exit status.
int make_main(int argc, char** argv);

}  // namespace engine
