// Reading a DOS text file: every carriage return is dropped and a Ctrl-Z
// (byte 26) ends the text, as the DOS text mode of the C library does.  The
// text comes from a byte source (byte_source.h): a file, or memory.
#pragma once

#include <cstddef>
#include <memory>

namespace dos {

class ByteSource;

// The byte-order mark a text may begin with, as Windows editors write it.
enum class ByteOrderMark { none, utf8, utf16 };

class TextReader {
 public:
  // Reads from `source`, which outlives the reader.
  explicit TextReader(ByteSource& source);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Looks at the start of the text; asked before the first line.  A UTF-8
  // mark (EF BB BF) is skipped, since it is no part of the first line.  A
  // UTF-16 mark (FF FE or FE FF) is left where it is: such a text is not
  // one byte a character, and the caller refuses it.
  ByteOrderMark take_byte_order_mark();

  // Reads the next line the way fgets does: at most size - 1 characters, up
  // to and including the first newline, followed by a NUL.  A longer line
  // comes in parts.  False, with nothing stored, at the end of the text.
  // NUL bytes of the file are stored like any other byte.
  bool get_line(char* line, int size);

 private:
  bool refill();  // reads the next block; false at the end of the text

  ByteSource& source_;
  bool ended_ = false;
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  // Blocks grow from the first size to the largest while reads fill them, so
  // that a small makefile costs a small buffer.
  static constexpr std::size_t kFirstBlock = 4 * 1024;
  static constexpr std::size_t kLargestBlock = 64 * 1024;
  std::size_t block_size_ = kFirstBlock;
  std::unique_ptr<unsigned char[]> block_;  // on the heap: readers may live on small stacks
};

}  // namespace dos
