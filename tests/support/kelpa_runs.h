// What the end-to-end tests of kelpa share (built with them, which name
// the program as KELPA_BINARY): running the real binary in a
// temporary directory, in the foreground or in the background, and the
// texts its runs are made of.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kelpa_e2e {

using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

inline const std::vector<std::string> STANDARD_ARGS = {"old.txt", "new.txt", "delta.scr"};

inline RunResult kelpa(const TempDir& dir, const std::vector<std::string>& args = STANDARD_ARGS,
                       const std::vector<std::string>& env = {}) {
  return testing_support::run_program(KELPA_BINARY, args, dir.path(), {}, env);
}

// Runs `command` with /bin/sh in `dir`, `env` added to the environment;
// "$KELPA" is the program.
inline RunResult shell(const TempDir& dir, const std::string& command, const std::vector<std::string>& env = {}) {
  return testing_support::run_program("/bin/sh", {"-c", "KELPA='" KELPA_BINARY "'; " + command},
                                      dir.path(), {}, env);
}

inline std::string summary(int old_lines, int new_lines, const std::string& name = "NEW.TXT") {
  return std::to_string(old_lines) + " old lines, " + std::to_string(new_lines) + " new lines.  " +
         name + " created.\r\n";
}

// The text of lines, each ended with CR LF.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Old files of many lines, for outputs far beyond one block.
inline std::string many_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The old file and the script of a run, checked to be unchanged after it.
struct Inputs {
  Inputs(const TempDir& dir, const std::string& old_bytes, const std::string& script_bytes)
      : dir_(dir), old_(old_bytes), script_(script_bytes) {
    write_file(dir / "old.txt", old_bytes);
    write_file(dir / "delta.scr", script_bytes);
  }
  ~Inputs() {
    EXPECT_EQ(read_file(dir_ / "old.txt"), old_) << "the old file changed";
    EXPECT_EQ(read_file(dir_ / "delta.scr"), script_) << "the script changed";
  }
  const TempDir& dir_;
  std::string old_, script_;
};

// The permission bits of `path`, or -1 when there is nothing there.
int mode_of(const std::string& path);

// A program started in `dir` without waiting for it, `env` added to its
// environment, its standard output going to a pipe
// (testing_support::start_program).
class Background {
 public:
  Background(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {})
      : started_(testing_support::start_program(program, args, dir.path(), env)) {}
  // A run that is still going is killed.
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  int pid() const { return started_.pid; }
  void signal(int signal_number) { kill(started_.pid, signal_number); }
  // Waits for the end: what was printed and the exit status (128 + the
  // signal number when a signal ended it).
  RunResult wait();

 private:
  testing_support::Started started_;  // pid -1 once waited for
};

// kelpa with `args`, started in the background.
inline Background start_kelpa(const TempDir& dir, const std::vector<std::string>& args = STANDARD_ARGS,
                              const std::vector<std::string>& env = {}) {
  return Background(dir, KELPA_BINARY, args, env);
}

// The names in `dir` that are none of `known`: what a run left behind.
std::vector<std::string> others(const TempDir& dir, const std::vector<std::string>& known);

// Opens the named pipe at `path` for writing once a reader has opened it,
// waiting a bounded time for one; -1 when none came.
int open_pipe_for_writing(const std::string& path);

}  // namespace kelpa_e2e
