// Writing a DOS text file: every newline goes out as CR LF.
#pragma once

#include <cstdio>
#include <string_view>

namespace dos {

// A buffered stream for writing to the open `handle`, which it takes over
// (closing the stream closes the handle); null, with the handle closed,
// when none can be made.
std::FILE* write_stream(int handle);

// Writes `text` to `stream`, each '\n' as CR LF.
void write_text(std::FILE* stream, std::string_view text);

}  // namespace dos
