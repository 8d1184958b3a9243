#include "make/engine/command_line.h"

int main(int argc, char** argv) { return make_main(argc, argv); }
