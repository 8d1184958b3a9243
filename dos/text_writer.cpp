#include "dos/text_writer.h"

#include "dos/files.h"

namespace dos {

std::FILE* create_text(std::string_view name) {
  int handle = create(name);
  if (handle < 0) return nullptr;
  std::FILE* stream = fdopen(handle, "wb");
  if (!stream) close(handle);
  return stream;
}

void write_text(std::FILE* stream, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    std::fwrite(text.data() + start, 1, i - start, stream);
    std::fwrite("\r\n", 1, 2, stream);
    start = i + 1;
  }
  std::fwrite(text.data() + start, 1, text.size() - start, stream);
}

}  // namespace dos
