// The start of a program on Windows.
#include <initializer_list>

#include "dos/files.h"
#include "dos/program.h"

// The C library would expand '*' and '?' in the arguments when asked to with
// this (and the mingw-w64 library does not by default): they are ordinary
// characters in a DOS name.
extern "C" int _dowildcard;
int _dowildcard = 0;

namespace dos {

// The standard handles start in the C library's text mode, which would write
// CR CR LF for the CR LF of a DOS line, and end the input at a Ctrl-Z.
void start_program() {
  for (int handle : {kStandardInput, kStandardOutput, kStandardError}) set_binary(handle);
}

}  // namespace dos
