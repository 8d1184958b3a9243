// Writing DOS text: every newline goes out as CR LF.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Appends `text` to `out`, each '\n' as CR LF.
void append_dos_text(std::string& out, std::string_view text);

}  // namespace dos
