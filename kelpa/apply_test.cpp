#include "kelpa/apply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// A caller that runs kelpa again and again (a fuzzer, a test) must not run
// out of descriptors, however the runs end.
TEST(RunKelpa, LetsGoOfEveryFileHoweverTheRunEnds) {
  TempDir dir;
  write_file(dir / "old.txt", "a\r\nb\r\n");
  write_file(dir / "good.scr", ".I 1 1\r\nx\r\n");
  write_file(dir / "bad.scr", ".X 1 1\r\n");
  write_file(dir / "number.scr", ".I one 1\r\n");
  const std::string old_file = dir / "old.txt", new_file = dir / "new.txt";
  const std::string scripts[] = {dir / "good.scr", dir / "bad.scr", dir / "number.scr", dir / "missing.scr"};
  int before = testing_support::open_handles();
  for (int i = 0; i < 50; ++i)
    for (const std::string& script : scripts) {
      std::vector<std::string_view> args{old_file, new_file, script};
      kelpa::run_kelpa(args);
    }
  std::vector<std::string_view> full{old_file, "/dev/full", scripts[0]};
  kelpa::run_kelpa(full);
  EXPECT_EQ(testing_support::open_handles(), before);
  // The runs that stopped early left the new file of the last complete run,
  // and nothing beside it.
  EXPECT_EQ(testing_support::read_file(new_file), "a\r\nx\r\nb\r\n");
  EXPECT_EQ(testing_support::entries(dir.path()),
            (std::vector<std::string>{"bad.scr", "good.scr", "new.txt", "number.scr", "old.txt"}));
}

}  // namespace
