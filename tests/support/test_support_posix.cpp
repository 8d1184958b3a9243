// The helpers of the tests that know the system, on a POSIX system.
#include "tests/support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "dosmake-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's, so it needs a string it may change.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links: a link whose target is gone still counts as there.
  return lstat(path.c_str(), &st) == 0;
}

void set_mtime(const std::string& path, std::time_t when) {
  struct timeval times[2] = {{when, 0}, {when, 0}};
  if (utimes(path.c_str(), times) != 0) throw std::runtime_error("utimes failed on " + path);
}

std::string null_device() { return "/dev/null"; }

bool on_windows() { return false; }

std::string console_text(std::string printed) { return printed; }

// The count takes in "." and ".." and the descriptor opendir itself uses. These are the same at
// each call, so only the difference between two counts means something.
int open_handles() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++count;
    closedir(d);
  }
  return count;
}

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0: January 2020 is 120 and 0.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 leaves it to mktime to find out whether daylight saving time holds at that moment.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

namespace {

// The user the next run_program switches to, if any (run_unprivileged).
int switch_to_user = -1;

// In a child process: runs `program` in `dir` (unless empty), with `env`
// added to the environment; never returns.
[[noreturn]] void exec_in(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                          const std::vector<std::string>& env) {
  // The groups go first and the user last: once setuid has given up root, the other two calls
  // would be refused. The exit codes tell the failed step: 125 switching user, 126 entering the
  // directory, 127 starting the program. _exit keeps the forked copy from flushing the tests'
  // buffers or running their exit handlers.
  if (switch_to_user >= 0) {
    auto id = static_cast<uid_t>(switch_to_user);
    if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(125);
  }
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
  // putenv keeps the pointer and makes no copy; the strings of `env` last long enough because this
  // function never returns to its caller.
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // execv does not search PATH, and a relative `program` is looked up from `dir`, entered above.
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

Started start_program(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                      const std::vector<std::string>& env) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], 1);
    // A read end kept open in the child would leave the pipe with a reader after the test closed
    // its own, and SIGPIPE would never come.
    close(out[0]);
    close(out[1]);
    // An ignored signal stays ignored across execv, and run_program leaves SIGPIPE ignored in this
    // process.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
    exec_in(program, args, dir, env);
  }
  // While the parent held a write end too, reading the output would never come to its end.
  close(out[1]);
  return Started{pid, out[0]};
}

// One poll loop serves all three pipes, because doing them in turn could lock up: the program
// waiting for room in one pipe while the test waits on another. The loop ends when both outputs
// are closed, and only then is the process waited for.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, std::string_view input,
                      const std::vector<std::string>& env, int timeout_seconds) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must not keep in_pipe[1], or its own standard input would never end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    exec_in(program, args, dir, env);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // POLLOUT promises only some room; a blocking write of a long input would stop here while the
  // program waits for its output to be read.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  // A program may end without reading its input; the write then fails with EPIPE instead of
  // killing the tests.
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  std::size_t fed = 0;
  if (input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  bool out_open = true, err_open = true, killed = false;
  char buffer[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int out_index = -1, err_index = -1, in_index = -1;
    if (out_open) { out_index = n; fds[n++] = {out_pipe[0], POLLIN, 0}; }
    if (err_open) { err_index = n; fds[n++] = {err_pipe[0], POLLIN, 0}; }
    if (in_pipe[1] >= 0) { in_index = n; fds[n++] = {in_pipe[1], POLLOUT, 0}; }
    // Wakes every 200 ms at the latest, so the deadline is looked at even when the program is
    // silent.
    int ready = poll(fds, static_cast<nfds_t>(n), 200);
    if (std::chrono::steady_clock::now() > deadline && !killed) {
      // The loop goes on after the kill, to take what is still in the pipes until they close.
      kill(pid, SIGKILL);
      killed = true;
    }
    // On a timeout or an interrupted poll there is nothing to act on in revents.
    if (ready <= 0) continue;
    auto drain = [&](int index, int fd, std::string& sink, bool& open) {
      // POLLHUP can come without POLLIN once the writers are gone; the read then returns 0 and
      // closes this end.
      if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) {
        open = false;
        close(fd);
      } else {
        sink.append(buffer, static_cast<std::size_t>(got));
      }
    };
    drain(out_index, out_pipe[0], result.out, out_open);
    drain(err_index, err_pipe[0], result.err, err_open);
    if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in_pipe[1], input.data() + fed, input.size() - fed);
      // A write may take only a part: if 65536 of 100000 bytes went in, the next one starts at
      // 65536 with 34464 left.
      if (put > 0) fed += static_cast<std::size_t>(put);
      // Closing tells the program that its input has ended; after a failed write the rest is
      // dropped.
      if (put < 0 || fed == input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

long long size_of_unnamed_file(int pid, const std::string& dir) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  long long largest = -1;
  // The system shows such a file as "DIR/#INODE (deleted)", DIR as the
  // directory's real path.
  std::error_code ec;
  // Without resolving links, a `dir` reached through one would never match the paths shown in
  // /proc.
  std::string real = fs::canonical(dir, ec).string();
  if (ec) return -1;
  const std::string prefix = real + "/#", suffix = " (deleted)";
  DIR* d = opendir(fds.c_str());
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    std::string link = fds + "/" + e->d_name;
    char target[4096];
    ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n <= 0) continue;
    std::string shown(target, static_cast<std::size_t>(n));
    // With `dir` "/tmp/t", "/tmp/t/#123 (deleted)" matches, while "/tmp/t/a (deleted)", a file
    // that had a name, does not. The length test keeps prefix and suffix from overlapping.
    if (shown.size() < prefix.size() + suffix.size() || shown.compare(0, prefix.size(), prefix) != 0 ||
        shown.compare(shown.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    struct stat st;
    // stat through the /proc link reaches the open file itself, name or no name. An empty file
    // gives 0, which stays distinct from -1 for none.
    if (stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > largest) largest = st.st_size;
  }
  closedir(d);
  return largest;
}

bool has_ended(int pid) {
  // "PID (NAME) STATE ...": a process that has ended and is not waited for
  // yet is a zombie (Z).
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // Searches from the back, since the name may hold a ')' itself: in "12 (a) b) S 1" the state is
  // two characters after the last one. When the process is gone the text is empty, which counts as
  // ended.
  std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.size() < name_end + 3 || stat[name_end + 2] == 'Z' ||
         stat[name_end + 2] == 'X';
}

bool wait_until_held_up_writing(int pid) {
  // The kernel names the function where the process sleeps: pipe_write
  // (anon_pipe_write in later kernels).
  std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(wchan).find("pipe_write") != std::string::npos) return true;
    if (has_ended(pid)) return false;
    usleep(200);
  }
  return false;
}

bool wait_for_unnamed_file(int pid, const std::string& dir, long long size) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // With no such file the size is -1, so even a `size` of 0 waits until one exists.
    if (size_of_unnamed_file(pid, dir) >= size) return true;
    if (has_ended(pid)) return false;
    usleep(200);
  }
  return false;
}

std::vector<WayOfMaking> ways_of_making() {
  // The sanitizers' run-time library wants to be loaded first; it does as
  // well second.
  std::vector<std::string> refused = {"LD_PRELOAD=" NO_UNNAMED_FILES_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0"};
  return {{"without a name", {}, true}, {"as a named temporary file", refused, false}};
}

std::string program_any_user_may_run(const std::string& program) {
  static std::mutex mutex;
  static std::map<std::string, std::string> copies;
  // Held through the copying, so two threads asking for one program do not both write the copy.
  std::lock_guard<std::mutex> lock(mutex);
  auto found = copies.find(program);
  if (found != copies.end()) return found->second;
  // Left behind on purpose: a few programs in the system's temporary
  // directory, one directory per test process.
  static std::string dir = [] {
    std::string pattern = (fs::temp_directory_path() / "dosmake-programs-XXXXXX").string();
    if (!mkdtemp(pattern.data()) || chmod(pattern.c_str(), 0755) != 0) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }();
  std::string copy = dir + "/" + fs::path(program).filename().string();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  if (chmod(copy.c_str(), 0755) != 0) throw std::runtime_error("chmod failed on " + copy);
  return copies[program] = copy;
}

RunResult run_unprivileged(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                           const std::vector<std::string>& env) {
  if (geteuid() != 0) return run_program(program, args, dir, {}, env);
  // The temporary directory belongs to root, and the program must be able to make files in it.
  if (chown(dir.c_str(), kUnprivilegedUser, kUnprivilegedUser) != 0) throw std::runtime_error("chown failed on " + dir);
  // Read by exec_in in the forked child, so only the child gives up root; the copy below is still
  // made as root.
  switch_to_user = static_cast<int>(kUnprivilegedUser);
  RunResult result = run_program(program_any_user_may_run(program), args, dir, {}, env);
  switch_to_user = -1;
  return result;
}

}  // namespace testing_support
