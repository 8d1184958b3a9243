// Reading the old file and the delta script as DOS text: a CR ends a line
// (with the LF right after it), a lone LF is data, and a Ctrl-Z (byte 26)
// or the end of the file ends the text; nothing after a Ctrl-Z is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kelpa {

// How a read went.
enum class ReadStatus {
  ok,       // done
  invalid,  // (numbers only) the run is not a number
  failed,   // the system refused the read; error() tells why
};

class TextInput {
 public:
  // Reads from an open handle, which stays open.
  explicit TextInput(int handle) : handle_(handle) {}
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // Sets *end to whether the next byte is a Ctrl-Z or there is none.
  ReadStatus at_end(bool* end);

  // True once the end of the text is known to have been reached.
  bool exhausted() const { return pos_ == end_ && ended_; }

  // Takes the next byte, whatever it is; at the end of the text it yields
  // 26 and takes nothing.
  ReadStatus read_char(char* c);

  // Takes the next part of the current line, however long the line is: its
  // bytes up to the line end or to the end of the block read, whichever
  // comes first.  *part stays valid until the next read.  *complete tells
  // that the line has ended and its line end is taken too; a line is taken
  // by calling this until it has.  At the end of the text the line is empty.
  ReadStatus read_line_part(std::string_view* part, bool* complete);

  // Takes, from the bytes already read, up to `most` whole lines that are
  // copied unchanged: each ended by CR LF, of any length that lies whole in
  // the block.  Returns them with their line ends, and their number in
  // *count (0 when the next line needs read_line_part).
  std::string_view take_plain_lines(std::int64_t most, std::int64_t* count);

  // Skips the rest of the current line, up to and including its line end.
  ReadStatus skip_line();

  // Reads a number: skips bytes of code 32 or below (across lines), then
  // takes the run of bytes above 32, of which the first kNumberRunMax
  // count.  A run that the end of the text leaves empty reads as 0.
  ReadStatus read_number(std::int32_t* value);

  // The errno of the read that failed.
  int error() const { return error_; }

 private:
  // The next byte without taking it: 0 to 255, kEnd at the end of the text,
  // kFailed when the read failed.
  static constexpr int kEnd = -1;
  static constexpr int kFailed = -2;
  int peek();

  // Takes the LF that may follow a CR at the end of the block just used.
  ReadStatus take_lf_after_cr();

  // Reads the next block; false when the read failed.  At the end of the
  // text it leaves the buffer empty.
  bool fill();

  // Blocks grow from the first size to kBlock while reads fill them, so that a
  // small file costs a small buffer.
  static constexpr std::size_t kFirstBlock = 4 * 1024;
  static constexpr std::size_t kBlock = 256 * 1024;

  int handle_;
  int error_ = 0;
  bool ended_ = false;   // the file ended or a Ctrl-Z was met: read no more
  bool after_cr_ = false;  // a line's CR was the last byte of the block
  std::size_t pos_ = 0;  // the next byte in block_
  std::size_t end_ = 0;  // the end of the text held in block_
  std::size_t capacity_ = kFirstBlock;  // of block_
  std::unique_ptr<unsigned char[]> block_{new unsigned char[kFirstBlock]};
};

}  // namespace kelpa
