#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dos/environment.h"
#include "dos/process.h"

namespace dos {

int create_unnamed_file() {
  // A file made under a name of its own and unlinked at once: every POSIX
  // system can do that, in any file system that takes files.
  const char* dir = get_env("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/runbat.XXXXXX";
  int handle = mkstemp(pattern.data());
  if (handle < 0) return -1;
  unlink(pattern.c_str());
  return handle;
}

std::string full_path(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string here(256, '\0');
  while (!getcwd(here.data(), here.size())) {
    if (errno != ERANGE) return {};
    here.resize(here.size() * 2);
  }
  here.resize(here.find('\0'));
  if (here.back() != '/') here += '/';
  return here.append(name);
}

void replace_program(const std::string& program, const std::vector<std::string>& args, int handle) {
  constexpr int kPassedHandle = 3;
  if (handle != kPassedHandle) {
    if (dup2(handle, kPassedHandle) < 0) return;
    close(handle);
  }
  // The handle must outlive exec (dup2 leaves the copy open across it).
  int flags = fcntl(kPassedHandle, F_GETFD);
  if (flags < 0 || fcntl(kPassedHandle, F_SETFD, flags & ~FD_CLOEXEC) < 0) return;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(program.c_str(), argv.data());
}

}  // namespace dos
