/*
 * Helpers for tests that must act while a program is still running. A Background starts the
 * program with its standard output on a pipe, and wait() collects that output and the exit code.
 * The polling functions hold a test back until a file or a pipe's reader appears, and give up
 * after 30 seconds.
 */
#include "kelpa/e2e_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelpa_e2e {

// The permission, set-ID and sticky bits without the file type, or -1 when stat fails.
int mode_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

Background::Background(const TempDir& dir, const std::string& program,
                       const std::vector<std::string>& args, bool as_nobody) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    // The groups go before the user: after setuid the process would no longer have the right to
    // change them.
    if (as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
      _exit(126);
    // An ignored signal stays ignored across execv, so the program would otherwise inherit the
    // test runner's choice.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held a write end, the read in wait() would never reach end of file.
  close(out[1]);
  out_ = out[0];
}

Background::~Background() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
}

// Reads to the end of the output before waitpid, since a program blocked on a full pipe would
// never exit. A death by signal becomes 128 plus its number, so SIGKILL (9) gives 137.
RunResult Background::wait() {
  RunResult result;
  char buffer[4096];
  for (ssize_t got; (got = read(out_, buffer, sizeof buffer)) != 0;) {
    if (got > 0) result.out.append(buffer, static_cast<std::size_t>(got));
    else if (errno != EINTR) break;
  }
  close(out_);
  out_ = -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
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

std::string wait_for_other_file(const TempDir& dir, const std::vector<std::string>& known,
                                off_t size) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : others(dir, known)) {
      struct stat st;
      if (stat((dir / name).c_str(), &st) == 0 && st.st_size >= size) return name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return "";
}

int open_pipe_for_writing(const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      // Only the open had to be non-blocking; later writes wait as usual.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO) return -1;  // ENXIO: no reader yet
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

}  // namespace kelpa_e2e
