/*
 * Copies the text between newlines in whole runs; a tail after the last newline goes out
 * unchanged.
 */
#include "dos/text_writer.h"

namespace dos {

void append_dos_text(std::string& out, std::string_view text) {
  for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos;) {
    out.append(text.substr(0, newline));
    out.append("\r\n");
    text.remove_prefix(newline + 1);
  }
  out.append(text);
}

}  // namespace dos
