#include "dos/text_reader.h"

#include "dos/files.h"

namespace dos {

namespace {
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfText = 26;
}  // namespace

TextReader::TextReader(int handle) : handle_(handle), block_(new unsigned char[kBlockSize]) {}

bool TextReader::refill() {
  if (ended_) return false;
  long n = dos::read(handle_, block_.get(), kBlockSize);
  if (n <= 0) {  // the end of the file, or a read error: the text ends
    ended_ = true;
    return false;
  }
  size_ = static_cast<std::size_t>(n);
  next_ = 0;
  return true;
}

bool TextReader::get_line(char* line, int size) {
  if (size <= 0) return false;
  int stored = 0;
  const int room = size - 1;
  while (stored < room) {
    if (next_ == size_ && !refill()) break;
    const unsigned char* block = block_.get();
    bool line_ended = false;
    while (next_ < size_ && stored < room) {
      unsigned char c = block[next_++];
      if (c == kCarriageReturn) continue;
      if (c == kEndOfText) {
        ended_ = true;
        next_ = size_ = 0;
        break;
      }
      line[stored++] = static_cast<char>(c);
      if (c == '\n') {
        line_ended = true;
        break;
      }
    }
    if (line_ended || ended_) break;
  }
  line[stored] = '\0';
  return stored > 0;
}

}  // namespace dos
