// The script that dosmake writes, run by Windows' own cmd as it stands (under
// Wine in the cross build): its last line hands over to delbat.bat, which
// removes it without a word from cmd afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

// `cmd /c script` in `dir`, with the directory of delbat.bat first on PATH.
testing_support::RunResult run_with_cmd(const TempDir& dir, const std::string& script, std::string_view input) {
  std::string bin = std::filesystem::path(DELBAT_BINARY).parent_path().string();
  std::replace(bin.begin(), bin.end(), '/', '\\');
  const char* path = std::getenv("PATH");
  return run_program("cmd", {"/c", script}, dir.path(), input, {"PATH=" + bin + ";" + (path ? path : "")});
}

// What follows the line where cmd shows the script's last command.
std::string after_delbat(const std::string& out, const std::string& script) {
  std::size_t at = out.rfind("delbat " + script);
  if (at == std::string::npos) return "(no delbat line)";
  std::size_t end = out.find('\n', at);
  return end == std::string::npos ? "" : out.substr(end + 1);
}

// Commands that copy files, one into a subdirectory named with '\', and one
// that reads the standard input; run under the default name, under a name
// that exists in another case, and in a subdirectory.
TEST(CmdRunsTheScript, LeavesTheFilesAndNoScript) {
  const std::string makefile =
      "all : copy.txt sub\\made.txt answer.txt\r\n"
      "\techo all done\r\n"
      "copy.txt : source.txt\r\n"
      "\tcopy source.txt copy.txt\r\n"
      "sub\\made.txt : copy.txt\r\n"
      "\tmkdir sub\r\n"
      "\tcopy copy.txt sub\\made.txt\r\n"
      "answer.txt : source.txt\r\n"
      "\tset /p answer=\r\n"
      "\techo answer: %answer%> answer.txt\r\n";
  struct Case {
    std::vector<std::string> args;  // of dosmake
    std::string name;               // the script as cmd is given it
    std::string old_script;         // a file of another case before the run, if any
  } cases[] = {
      {{}, "make$$$$.bat", ""},
      {{"-oBUILD.BAT"}, "BUILD.BAT", "build.bat"},
      {{"-oscripts\\Run.Bat"}, "scripts\\Run.Bat", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing_support::write_file(dir / "makefile", makefile);
    testing_support::write_file(dir / "source.txt", "the source\r\n");
    std::filesystem::create_directory(dir / "scripts");
    if (!c.old_script.empty()) testing_support::write_file(dir / c.old_script, "echo an old script\r\n");
    auto made = run_program(DOSMAKE_BINARY, c.args, dir.path());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_TRUE(file_exists(dir / c.name)) << c.name;

    auto ran = run_with_cmd(dir, c.name, "forty-two\r\n");
    EXPECT_EQ(ran.exit_code, 0) << c.name << ": " << ran.err;
    EXPECT_EQ(ran.err, "") << c.name;
    EXPECT_NE(ran.out.find("\nall done\r\n"), std::string::npos) << c.name << ": " << ran.out;
    EXPECT_EQ(after_delbat(ran.out, c.name).find_first_not_of(" \r\n"), std::string::npos)
        << c.name << ": " << ran.out;
    EXPECT_EQ(read_file(dir / "copy.txt"), "the source\r\n") << c.name;
    EXPECT_EQ(read_file(dir / "sub/made.txt"), "the source\r\n") << c.name;
    EXPECT_EQ(read_file(dir / "answer.txt"), "answer: forty-two\r\n") << c.name;
    EXPECT_FALSE(file_exists(dir / c.name)) << c.name;
    EXPECT_EQ(testing_support::entries(dir.path()),
              (std::vector<std::string>{"answer.txt", "copy.txt", "makefile", "scripts", "source.txt", "sub"}))
        << c.name;
  }
}

}  // namespace
