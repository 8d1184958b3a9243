// File services on open handles, and the local clock, on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_time.h"
#include "dos/files.h"

namespace dos {

void pack_time(std::time_t t, std::uint16_t* time, std::uint16_t* date) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) {  // a year beyond what the clock shows, before 1980 or after 2107
    pack_local_time(t < 0 ? 0 : 9999, 1, 1, 0, 0, 0, time, date);
    return;
  }
  pack_local_time(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, time, date);
}

long read(int handle, void* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::read(handle, buffer, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

long write(int handle, const void* buffer, std::size_t count) {
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool seek(int handle, std::int64_t offset) {
  return offset >= 0 && lseek(handle, static_cast<off_t>(offset), SEEK_SET) == offset;
}

void set_binary(int) {}  // bytes always go through as they are

std::int64_t file_size(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool close(int handle) { return ::close(handle) == 0; }

}  // namespace dos
