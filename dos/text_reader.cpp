#include "dos/text_reader.h"

#include "dos/files.h"

namespace dos {

namespace {
constexpr int kCarriageReturn = 13;
constexpr int kEndOfText = 26;
}  // namespace

TextReader::TextReader(int handle) : handle_(handle), block_(new unsigned char[kBlockSize]) {}

int TextReader::next_byte() {
  for (;;) {
    if (ended_) return -1;
    if (next_ == size_) {
      long n = dos::read(handle_, block_.get(), kBlockSize);
      if (n <= 0) {  // the end of the file, or a read error: the text ends
        ended_ = true;
        return -1;
      }
      size_ = static_cast<std::size_t>(n);
      next_ = 0;
    }
    int c = block_[next_++];
    if (c == kEndOfText) {
      ended_ = true;
      return -1;
    }
    if (c != kCarriageReturn) return c;
  }
}

bool TextReader::get_line(char* line, int size) {
  if (size <= 0) return false;
  int stored = 0;
  while (stored < size - 1) {
    int c = next_byte();
    if (c < 0) break;
    line[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[stored] = '\0';
  return stored > 0;
}

}  // namespace dos
