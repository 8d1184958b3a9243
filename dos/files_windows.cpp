// File services on open handles on Windows: the handles are the C library's
// descriptors, in binary mode, so that bytes go through as they are.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include <cerrno>
#include <climits>

#include "dos/files.h"

namespace dos {

namespace {
// The most one call of the C library moves.
constexpr std::size_t kMostAtOnce = INT_MAX / 2;
}  // namespace

long read(int handle, void* buffer, std::size_t count) {
  return ::_read(handle, buffer, static_cast<unsigned>(count < kMostAtOnce ? count : kMostAtOnce));
}

long write(int handle, const void* buffer, std::size_t count) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    std::size_t part = count - done < kMostAtOnce ? count - done : kMostAtOnce;
    int n = ::_write(handle, p + done, static_cast<unsigned>(part));
    if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool seek(int handle, std::int64_t offset) {
  return offset >= 0 && ::_lseeki64(handle, offset, SEEK_SET) == offset;
}

void set_binary(int handle) {
  if (handle >= 0) ::_setmode(handle, _O_BINARY);
}

std::int64_t file_size(int handle) {
  struct _stati64 st;
  if (_fstati64(handle, &st) != 0 || !(st.st_mode & _S_IFREG)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool close(int handle) { return ::_close(handle) == 0; }

}  // namespace dos
