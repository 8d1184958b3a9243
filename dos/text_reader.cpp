/*
 * Cuts the bytes of a source into lines by way of one block in memory. get_line uses up the bytes
 * from next_ to size_ and calls refill when none are left; take_byte_order_mark fills the start of
 * the same block, so it has to come before the first line. Once ended_ is set nothing more is
 * read, but bytes still in the block are handed out, unless a Ctrl-Z drops them.
 */
#include "dos/text_reader.h"

#include <algorithm>
#include <cstring>

#include "dos/byte_source.h"

namespace dos {

namespace {
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfText = 26;
}  // namespace

TextReader::TextReader(ByteSource& source) : source_(source), block_(new unsigned char[kFirstBlock]) {}

bool TextReader::refill() {
  if (ended_) return false;
  // The old bytes have all been handed out by now, so the larger block starts empty and nothing is
  // copied.
  if (size_ == block_size_ && block_size_ < kLargestBlock) {
    block_size_ *= 2;
    block_.reset(new unsigned char[block_size_]);
  }
  long n = source_.read(block_.get(), block_size_);
  if (n <= 0) {  // the end of the file, or a read error: the text ends
    ended_ = true;
    return false;
  }
  size_ = static_cast<std::size_t>(n);
  next_ = 0;
  return true;
}

ByteOrderMark TextReader::take_byte_order_mark() {
  // The first three bytes, however few each read gives (a pipe).
  while (!ended_ && size_ < 3) {
    long n = source_.read(block_.get() + size_, block_size_ - size_);
    if (n <= 0) {
      ended_ = true;
    } else {
      size_ += static_cast<std::size_t>(n);
    }
  }
  const unsigned char* p = block_.get();
  if (size_ >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    next_ = 3;
    return ByteOrderMark::utf8;
  }
  if (size_ >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) return ByteOrderMark::utf16;
  return ByteOrderMark::none;
}

bool TextReader::get_line(char* line, int size) {
  if (size <= 0) return false;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  std::size_t stored = 0;
  while (stored < room) {
    if (next_ == size_ && !refill()) break;
    const unsigned char* p = block_.get() + next_;
    // Every byte looked at gives at most one character of the line.
    std::size_t take = std::min(size_ - next_, room - stored);
    const void* newline = std::memchr(p, '\n', take);
    if (newline) take = static_cast<std::size_t>(static_cast<const unsigned char*>(newline) - p) + 1;
    // Only the bytes up to the newline are searched, so a Ctrl-Z on a later line waits for its own
    // call.
    const void* end_mark = std::memchr(p, kEndOfText, take);
    if (end_mark) take = static_cast<std::size_t>(static_cast<const unsigned char*>(end_mark) - p);
    // The bytes taken, without their carriage returns.
    for (std::size_t i = 0; i < take;) {
      const void* cr = std::memchr(p + i, kCarriageReturn, take - i);
      std::size_t end = cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - p) : take;
      std::memcpy(line + stored, p + i, end - i);
      stored += end - i;
      i = cr ? end + 1 : take;
    }
    next_ += take;
    if (end_mark) {
      ended_ = true;
      next_ = size_ = 0;
      break;
    }
    if (newline) break;
  }
  line[stored] = '\0';
  // A lone carriage return before the end stores nothing and counts as the end, not as an empty
  // line.
  return stored > 0;
}

}  // namespace dos
