/*
 * Reads a handle block by block and hands out bytes, lines and numbers from one buffer, in which
 * pos_ to end_ is the text not yet taken. Reading goes through peek, which calls fill only when
 * that range is empty, so a fill may overwrite or free what an earlier view points to. A line
 * whose CR was the last byte held is finished by one more call of read_line_part.
 */
#include "kelpa/text_input.h"

#include <cerrno>
#include <cstring>

#include "dos/files.h"
#include "kelpa/number.h"

namespace kelpa {

namespace {
constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char CTRL_Z = 26;
}  // namespace

bool TextInput::fill() {
  // The last read filled the buffer, so it doubles. Nothing is copied over, since fill runs only
  // when all the text held has been taken.
  if (end_ == capacity_ && capacity_ < kBlock) {
    capacity_ *= 2;
    block_.reset(new unsigned char[capacity_]);
  }
  // Emptied before the read: after a failure nothing is left to take, and with ended_ still false
  // the next peek tries again.
  pos_ = end_ = 0;
  if (ended_) return true;
  long got = dos::read(handle_, block_.get(), capacity_);
  if (got < 0) {
    error_ = errno;
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return true;
  }
  end_ = static_cast<std::size_t>(got);
  // The text ends at a Ctrl-Z: what follows it is never looked at again.
  if (const void* z = std::memchr(block_.get(), CTRL_Z, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - block_.get());
    ended_ = true;
  }
  return true;
}

int TextInput::peek() {
  if (pos_ == end_ && !fill()) return kFailed;
  // Still empty after a fill that succeeded means the end of the text.
  return pos_ == end_ ? kEnd : block_[pos_];
}

ReadStatus TextInput::at_end(bool* end) {
  int c = peek();
  if (c == kFailed) return ReadStatus::failed;
  *end = c == kEnd;
  return ReadStatus::ok;
}

ReadStatus TextInput::read_char(char* c) {
  int next = peek();
  if (next == kFailed) return ReadStatus::failed;
  if (next == kEnd) {
    *c = static_cast<char>(CTRL_Z);
  } else {
    *c = static_cast<char>(next);
    ++pos_;
  }
  return ReadStatus::ok;
}

ReadStatus TextInput::read_line_part(std::string_view* part, bool* complete) {
  *part = {};
  *complete = true;
  // The previous call gave this line's text; only its LF, if there is one, remains, so the part
  // stays empty.
  if (after_cr_) {
    after_cr_ = false;
    return take_lf_after_cr();
  }
  int c = peek();
  if (c == kFailed) return ReadStatus::failed;
  if (c == kEnd) return ReadStatus::ok;
  const unsigned char* start = block_.get() + pos_;
  std::size_t available = end_ - pos_;
  const void* cr = std::memchr(start, CR, available);
  if (!cr) {
    // The line goes on in the next block.
    *part = std::string_view(reinterpret_cast<const char*>(start), available);
    pos_ = end_;
    *complete = false;
    return ReadStatus::ok;
  }
  std::size_t span = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - start);
  *part = std::string_view(reinterpret_cast<const char*>(start), span);
  // With "ab\r\n" at pos_ 0, span is 2 and pos_ becomes 3, then 4 past the LF.
  pos_ += span + 1;
  if (pos_ < end_) {
    if (block_[pos_] == LF) ++pos_;
  } else if (!ended_) {
    // Whether an LF follows the CR, the next block tells; it is read only
    // once the part has been used.
    after_cr_ = true;
    *complete = false;
  }
  return ReadStatus::ok;
}

ReadStatus TextInput::take_lf_after_cr() {
  int after = peek();
  if (after == kFailed) return ReadStatus::failed;
  if (after == LF) ++pos_;
  return ReadStatus::ok;
}

// Never reads, and ignores after_cr_, so a line begun with read_line_part must be completed first.
std::string_view TextInput::take_plain_lines(std::int64_t most, std::int64_t* count) {
  const unsigned char* start = block_.get() + pos_;
  std::size_t taken = pos_;
  std::int64_t lines = 0;
  while (lines < most) {
    const void* cr = std::memchr(block_.get() + taken, CR, end_ - taken);
    if (!cr) break;
    std::size_t line_end = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - block_.get());
    // A CR without an LF, or one that is the last byte held, stops the run before its line.
    if (line_end + 1 >= end_ || block_[line_end + 1] != LF) break;
    taken = line_end + 2;
    ++lines;
  }
  *count = lines;
  std::string_view plain(reinterpret_cast<const char*>(start), taken - pos_);
  pos_ = taken;
  return plain;
}

ReadStatus TextInput::skip_line() {
  std::string_view part;
  bool complete = false;
  while (!complete)
    if (read_line_part(&part, &complete) == ReadStatus::failed) return ReadStatus::failed;
  return ReadStatus::ok;
}

ReadStatus TextInput::read_number(std::int32_t* value) {
  // Both kEnd and kFailed are below ' ', so without the test for >= 0 the blanks loop would not
  // stop at them.
  int c;
  while ((c = peek()) >= 0 && c <= ' ') ++pos_;
  if (c == kFailed) return ReadStatus::failed;
  if (c == kEnd) {
    *value = 0;
    return ReadStatus::ok;
  }
  char run[kNumberRunMax];
  std::size_t length = 0;
  while ((c = peek()) > ' ') {
    // Bytes beyond the limit are still taken, so that the next number does not start inside this
    // run.
    if (length < kNumberRunMax) run[length++] = static_cast<char>(c);
    ++pos_;
  }
  if (c == kFailed) return ReadStatus::failed;
  return parse_number(run, length, value) ? ReadStatus::ok : ReadStatus::invalid;
}

}  // namespace kelpa
