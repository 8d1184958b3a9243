/*
 * Builds full reads out of short ones by looping over the virtual read, which a handle or a view
 * of memory supplies.
 */
#include "dos/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/files.h"

namespace dos {

std::size_t ByteSource::read_full(void* buffer, std::size_t count, int* error) {
  *error = 0;
  std::size_t got = 0;
  while (got < count) {
    long n = read(static_cast<char*>(buffer) + got, count - got);
    if (n < 0) {
      *error = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

long HandleSource::read(void* buffer, std::size_t count) { return dos::read(handle_, buffer, count); }

long MemorySource::read(void* buffer, std::size_t count) {
  std::size_t n = std::min(count, rest_.size());
  // An empty view may hold a null pointer, which memcpy must not get.
  if (n > 0) std::memcpy(buffer, rest_.data(), n);
  // Ten bytes read four at a time give 4, 4, 2, then 0.
  rest_.remove_prefix(n);
  return static_cast<long>(n);
}

}  // namespace dos
