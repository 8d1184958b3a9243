/*
 * Carries background runs to their end and looks at what runs leave in their directory.
 * Background::wait takes the output and the exit status and sets the pid to -1; the destructor
 * kills and waits only while the pid is still positive. A test that feeds a run through a named
 * pipe gets its writing end here.
 */
#include "tests/support/kelpa_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace kelpa_e2e {

int mode_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

Background::~Background() {
  if (started_.pid > 0) {
    kill(started_.pid, SIGKILL);
    wait();
  }
}

RunResult Background::wait() {
  RunResult result;
  char buffer[4096];
  // Reads to the end of the pipe before waitpid: a program stuck on a full pipe would never exit.
  for (ssize_t got; (got = read(started_.out, buffer, sizeof buffer)) != 0;) {
    if (got > 0) result.out.append(buffer, static_cast<std::size_t>(got));
    else if (errno != EINTR) break;
  }
  close(started_.out);
  started_.out = -1;
  int status = 0;
  waitpid(started_.pid, &status, 0);
  started_.pid = -1;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

std::vector<std::string> others(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> left;
  for (const std::string& name : testing_support::entries(dir.path()))
    if (std::find(known.begin(), known.end(), name) == known.end()) left.push_back(name);
  return left;
}

int open_pipe_for_writing(const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // Without O_NONBLOCK the open itself would wait for a reader, past any deadline; it is cleared
    // below so that writes wait for room.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO) return -1;  // ENXIO: no reader yet
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

}  // namespace kelpa_e2e
