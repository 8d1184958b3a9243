// Loaded into a program with LD_PRELOAD, makes every open() that asks for a
// file without a name (O_TMPFILE) fail as on a file system that makes none
// (EOPNOTSUPP), so that the tests run the programs' fallback on a file
// system that does make them (test_support.h, without_unnamed_files).
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int open_unless_unnamed(const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
  return real(path, flags, mode);
}

mode_t mode_argument(int flags, va_list args) {
  bool has_mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  return has_mode ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_unless_unnamed(path, flags, mode);
}

// The same function by its other name, for a program built to ask for it.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
