// The end-to-end harness for make: a case is a makefile, files with times,
// a command line, and the exact output, exit status and script expected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace make_e2e {

// A file to put in the directory before the run.  `minute` gives its
// modification time, minutes after noon on 1 January 2020 (larger is newer);
// a negative minute leaves the time of its writing.
struct File {
  std::string path;
  int minute = 0;
  std::string content = "";
};

// The "(date, time)" words make -d prints for a file of `minute`.
inline std::string stamp(int minute) {
  unsigned date = (40u << 9) | (1u << 5) | 1u;
  unsigned time = ((12u + minute / 60) << 11) | (static_cast<unsigned>(minute % 60) << 5);
  return "(" + std::to_string(date) + ", " + std::to_string(time) + ")";
}

// The line that make -d prints for each name that is looked up as a library
// version after no file answered, when the name is not of that form.
inline std::string not_a_library(const std::string& name) {
  return " kovadate(" + name + ") = -1, with date/time = 0/0/80,0:00:00\n";
}

// Runs the make binary in `dir` (the files are made first).
inline testing_support::RunResult run_make(const testing_support::TempDir& dir, const std::vector<File>& files,
                                           const std::vector<std::string>& args,
                                           const std::vector<std::string>& env = {}) {
  for (const File& f : files) {
    testing_support::write_file(dir / f.path, f.content);
    if (f.minute >= 0)
      testing_support::set_mtime(dir / f.path, testing_support::local_time(2020, 1, 1, 12, 0, 0) + f.minute * 60);
  }
  return testing_support::run_program(DOSMAKE_BINARY, args, dir.path(), {}, env);
}

// The script file make writes by default.
inline const char* kScript = "make$$$$.bat";

}  // namespace make_e2e
