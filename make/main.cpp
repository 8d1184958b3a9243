#include "make/engine/command_line.h"

int main(int argc, char** argv) { return engine::make_main(argc, argv); }
