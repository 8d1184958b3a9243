// Bytes read in order from the start: from an open handle, or from memory.
// What reads text (TextReader) reads from a source, so that it reads a file
// and a string alike.
#pragma once

#include <cstddef>
#include <string_view>

namespace dos {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `count` bytes; the number read (0 at the end), or -1 on an
  // error, with errno.
  virtual long read(void* buffer, std::size_t count) = 0;

  // Reads as a DOS read does: until `count` bytes have come or the source
  // ends.  The number of bytes read; when a read failed on the way, *error
  // is its errno (else 0) and the bytes read before it are counted.
  std::size_t read_full(void* buffer, std::size_t count, int* error);
};

// The bytes of an open handle (files.h), from where it stands; the source
// does not close it.
class HandleSource final : public ByteSource {
 public:
  explicit HandleSource(int handle) : handle_(handle) {}
  long read(void* buffer, std::size_t count) override;

 private:
  int handle_;
};

// Bytes in memory, which must stay as they are while they are read.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  long read(void* buffer, std::size_t count) override;

 private:
  std::string_view rest_;  // the bytes not read yet
};

}  // namespace dos
