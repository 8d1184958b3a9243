#include "dos/text_writer.h"

#include <cstring>

#include "dos/files.h"

namespace dos {

std::FILE* write_stream(int handle) {
  set_binary(handle);  // the CR LF goes out as written
  std::FILE* stream = fdopen(handle, "wb");
  if (!stream) close(handle);
  return stream;
}

void write_text(std::FILE* stream, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!newline) {
      std::fwrite(p, 1, static_cast<std::size_t>(end - p), stream);
      return;
    }
    std::fwrite(p, 1, static_cast<std::size_t>(newline - p), stream);
    std::fwrite("\r\n", 1, 2, stream);
    p = newline + 1;
  }
}

}  // namespace dos
