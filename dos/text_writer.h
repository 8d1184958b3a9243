// Writing a DOS text file: every newline goes out as CR LF.
#pragma once

#include <cstdio>
#include <string_view>

namespace dos {

// Creates (or empties) the file `name` for text output; nothing on failure.
std::FILE* create_text(std::string_view name);

// Writes `text` to `stream`, each '\n' as CR LF.
void write_text(std::FILE* stream, std::string_view text);

}  // namespace dos
