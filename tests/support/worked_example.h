// The small makefile that the tests of several layers use: a program
// linked from two objects that share a header, with macros and the
// ~INIT / ~DEINIT texts.  Lines end in CR LF, as a DOS editor wrote them.
#pragma once

namespace testing_support {

inline constexpr char kWorkedExample[] =
    "! example\r\n"
    "CC = cc -c\r\n"
    "~INIT = echo start\r\n"
    "~DEINIT = echo done\r\n"
    "prog.exe : main.obj util.obj\r\n"
    "\tlink main util\r\n"
    "main.obj : main.c defs.h\r\n"
    "\t#(CC) main.c\r\n"
    "util.obj : util.c defs.h\r\n"
    "\t#(CC) util.c\r\n";

}  // namespace testing_support
