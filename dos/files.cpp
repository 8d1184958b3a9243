#include "dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/names.h"

namespace dos {

void pack_time(std::time_t t, std::uint16_t* time, std::uint16_t* date) {
  struct tm tm {};
  bool ok = localtime_r(&t, &tm) != nullptr;
  int year = ok ? tm.tm_year + 1900 : (t < 0 ? 0 : 9999);
  if (year < 1980) {  // 1 January 1980, 00:00:00
    *time = 0;
    *date = (1 << 5) | 1;
    return;
  }
  if (year > 2107) {  // 31 December 2107, 23:59:58
    *time = (23 << 11) | (59 << 5) | 29;
    *date = (127 << 9) | (12 << 5) | 31;
    return;
  }
  int seconds = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second
  *time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (seconds / 2));
  *date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

bool find_first(std::string_view name, std::uint16_t* time, std::uint16_t* date) {
  auto path = resolve(name, Want::regular_file);
  if (!path) return false;
  struct stat st;
  if (stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  pack_time(st.st_mtime, time, date);
  return true;
}

int open_read(std::string_view name) {
  auto path = resolve(name, Want::not_directory);
  if (!path) {
    errno = resolve(name, Want::directory) ? EISDIR : ENOENT;
    return -1;
  }
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // replaced meanwhile
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

int create(std::string_view name) {
  auto path = resolve_for_create(name);
  if (!path) {
    errno = ENOENT;
    return -1;
  }
  return ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

bool close(int handle) { return ::close(handle) == 0; }

bool remove_file(std::string_view name) {
  auto path = resolve(name, Want::regular_file);
  if (!path) {
    errno = ENOENT;
    return false;
  }
  return ::unlink(path->c_str()) == 0;
}

std::optional<FileId> file_id(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> file_id(std::string_view name) {
  auto path = resolve(name, Want::anything);
  if (!path) return std::nullopt;
  struct stat st;
  if (stat(path->c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

}  // namespace dos
