// The example project, built the way the README says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::run_program;
using testing_support::TempDir;

TEST(ExampleProject, TheScriptBuildsTheProgramAndTheNextRunHasNoChanges) {
  TempDir dir;
  std::filesystem::copy(EXAMPLES_DIR "/hello", dir.path(), std::filesystem::copy_options::recursive);
  auto first = run_program(MAKE_BINARY, {}, dir.path());
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_TRUE(testing_support::file_exists(dir / "make$$$$.bat"));

  // The command of the README.
  auto build = run_program(
      "/bin/sh", {"-c", "{ echo 'delbat() { rm -f -- \"make\\$\\$\\$\\$.bat\"; }'; tr -d '\\r' < 'make$$$$.bat'; } | sh -e"},
      dir.path());
  EXPECT_EQ(build.exit_code, 0) << build.err;
  EXPECT_EQ(build.out, "Building hello\nDone\n");
  EXPECT_FALSE(testing_support::file_exists(dir / "make$$$$.bat"));  // delbat removed it

  auto hello = run_program(dir / "hello", {"Linux"}, dir.path());
  EXPECT_EQ(hello.out, "Hello, Linux!\n");

  auto second = run_program(MAKE_BINARY, {}, dir.path());
  EXPECT_EQ(second.out, "No changes.\n");
  EXPECT_EQ(second.err, "");
}

}  // namespace
