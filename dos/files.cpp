// File services that every system shares.
#include <cerrno>

#include "dos/files.h"

namespace dos {

std::size_t read_full(int handle, void* buffer, std::size_t count, int* error) {
  *error = 0;
  std::size_t got = 0;
  while (got < count) {
    long n = read(handle, static_cast<char*>(buffer) + got, count - got);
    if (n < 0) {
      *error = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace dos
