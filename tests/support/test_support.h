// Helpers shared by the tests: temporary directories with real files and
// real modification times, and running the real programs.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Whether the tests run on Windows (under Wine, or for real).
bool on_windows();

// The device that takes every byte and gives none: /dev/null, or NUL.
std::string null_device();

// What a batch file printed, with the CR LF that cmd ends its lines with on
// Windows as LF; elsewhere as it is.
std::string console_text(std::string printed);

// How many files, pipes and the like the process has open (on Windows, the
// system's handles): the same number before and after tells that nothing
// was left open.
int open_handles();

// Skips a test that needs what only a POSIX system has, saying what.
#define SKIP_ON_WINDOWS(why) \
  if (testing_support::on_windows()) GTEST_SKIP() << "POSIX only: " << why

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `relative` inside the directory.
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Makes the current directory `dir` for as long as the object lives.
class ChangeDir {
 public:
  explicit ChangeDir(const std::string& dir);
  ~ChangeDir();
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  std::string previous_;
};

// Writes `bytes` to `path` (creating directories on the way).
void write_file(const std::string& path, std::string_view bytes);
// The whole content of `path`; empty when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Whether the directory of `path` holds an entry spelled exactly as its last
// component (file_exists finds it in any case on Windows).
bool entry_exists(const std::string& path);
// The names in the directory `dir`, hidden ones included, in byte order.
std::vector<std::string> entries(const std::string& dir);
// Sets the modification time of `path`.
void set_mtime(const std::string& path, std::time_t when);
// The moment that the local clock shows as the given date and time.
std::time_t local_time(int year, int month, int day, int hour, int minute, int second);

// What a finished program left behind.
struct RunResult {
  int exit_code = -1;  // the exit status, or 128 + signal number
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
};

// Runs `program` with `args` in directory `dir`, with `input` on its standard
// input, and waits for it.  `env` entries ("NAME=value") are added to the
// environment.  A program that runs longer than `timeout_seconds` is killed.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, std::string_view input = {},
                      const std::vector<std::string>& env = {}, int timeout_seconds = 60);

// The user that runs_unprivileged switches to when the tests run as root.
constexpr unsigned kUnprivilegedUser = 65534;

// A copy of `program` that every user may run, in a directory every user
// may enter (the build itself may lie in a directory that only its owner
// may enter); made once per program.
std::string program_any_user_may_run(const std::string& program);

// run_program as kUnprivilegedUser when the tests run as root (a copy of
// the program that user may run, in `dir`, which is made that user's
// first); as the tests' own user otherwise.
RunResult run_unprivileged(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                           const std::vector<std::string>& env = {});

// A program started and left running: its process, and the read end of the
// pipe that is its standard output, which nobody reads unless the test
// does (so a program that writes much waits once the pipe is full).
struct Started {
  int pid = -1;
  int out = -1;
};

// Starts `program` with `args` in `dir`, `env` added to its environment,
// and the signals that end a program (Ctrl-C, SIGTERM, SIGHUP, SIGPIPE) at
// their defaults, even where the tests ignore them (POSIX only).
Started start_program(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                      const std::vector<std::string>& env = {});

// The size of the largest file that the process `pid` holds open in the
// directory `dir` without a name there (a file being made, which takes its
// name only when complete), or -1 when it holds none (POSIX only).
long long size_of_unnamed_file(int pid, const std::string& dir);

// Waits, a bounded time, until the process `pid` holds a file of at least
// `size` bytes without a name in `dir` (size_of_unnamed_file); whether one
// came before the time was up or the process ended.
bool wait_for_unnamed_file(int pid, const std::string& dir, long long size);

// Whether the started process `pid` has ended, waited for or not (POSIX only).
bool has_ended(int pid);

// Waits, a bounded time, until the process `pid` waits for room in a pipe
// it writes to (as a program does whose standard output nobody reads);
// whether it came to that before the time was up or the process ended
// (POSIX only).
bool wait_until_held_up_writing(int pid);

// The two ways the programs make a file that takes another's place: without
// a name until it is complete, and, where the file system makes no such
// file (O_TMPFILE), as a named temporary file beside it.
struct WayOfMaking {
  const char* name;
  std::vector<std::string> env;  // for run_program or start_program: the environment that brings it about
  bool unnamed;                  // the file has no name until it is complete
};

// Both ways; the second by a file system that refuses files without a
// name, as some do (POSIX only).
std::vector<WayOfMaking> ways_of_making();

}  // namespace testing_support
