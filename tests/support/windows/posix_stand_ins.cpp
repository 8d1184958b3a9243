/*
 * Maps a few POSIX calls onto the C runtime and Win32, with 0 for success and -1 for failure. Most
 * calls without a counterpart end in unsupported(), while strsignal returns a fixed text.
 */
#include "tests/support/windows/posix_stand_ins.h"

#include <fcntl.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tests/support/windows/sys/resource.h"

int mkdir(const char* path, unsigned) { return _mkdir(path); }
int pipe(int ends[2]) { return _pipe(ends, 65536, _O_BINARY); }

int setenv(const char* name, const char* value, int overwrite) {
  // Without `overwrite`, a variable that exists keeps its value, and that counts as success.
  if (!overwrite && std::getenv(name)) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value makes _putenv_s remove the variable.
int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

int lstat(const char* path, struct stat* st) { return stat(path, st); }

int link(const char* target, const char* path) {
  // CreateHardLinkA takes the new name first, the reverse of link, and does not set errno, so any
  // failure is reported as EACCES.
  if (CreateHardLinkA(path, target, nullptr)) return 0;
  errno = EACCES;
  return -1;
}

namespace {
int unsupported() {
  errno = ENOSYS;
  return -1;
}
}  // namespace

int symlink(const char*, const char*) { return unsupported(); }
int mkfifo(const char*, unsigned) { return unsupported(); }
int fcntl(int, int, ...) { return unsupported(); }
const char* strsignal(int) { return "a signal"; }
int fork() { return unsupported(); }
int kill(int, int) { return unsupported(); }
int waitpid(int, int*, int) { return unsupported(); }
uid_t geteuid() { return unsupported(); }
uid_t getuid() { return unsupported(); }
int setuid(uid_t) { return unsupported(); }
int chown(const char*, uid_t, gid_t) { return unsupported(); }
int setgid(gid_t) { return unsupported(); }
int setgroups(int, const gid_t*) { return unsupported(); }
int getrlimit(int, rlimit*) { return unsupported(); }
int setrlimit(int, const rlimit*) { return unsupported(); }
