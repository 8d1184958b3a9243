// Handing the rest of a run over to another program, as a DOS program that
// ends by starting the command processor would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// A new file with no name in any directory, open for writing and reading:
// it goes away when its last handle is closed, whatever ends the program.
// -1, with errno, when none can be made.
int create_unnamed_file();

// `name` as a path from the root: relative to the current directory unless
// it is one already.  Empty, with errno, when the current directory cannot
// be told.
std::string full_path(std::string_view name);

// Runs `program` (looked for on PATH when it names no directory) in place of
// this program, with `args` as its arguments (the first is the name it is
// called by), the standard handles as they are and `handle` as its handle 3.
// Returns only when that failed, with errno.
void replace_program(const std::string& program, const std::vector<std::string>& args, int handle);

}  // namespace dos
