// The entry of make: the command line, the choice of makefile, the run.
#pragma once

// Writes the usage text to standard output.
void usage();

// Opens `name` as the makefile, reads it and runs the walk: 0, or -1 (and
// nothing else done) when it cannot be opened.
int run_makefile(const char* name);

// The whole program: returns the exit status.
int make_main(int argc, char** argv);
