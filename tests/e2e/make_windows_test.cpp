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

// A script whose name cmd would split: the last line names it so that
// delbat.bat gets it whole.  cmd is given each one through a batch file
// that calls it (a name in quotes after "cmd /c" loses them again when it
// holds a special character).  (A '%' in the name, which the last line
// doubles, is left out: Wine's cmd scans an argument put into a line once
// more for variables, so delbat.bat gets a '%' in no form there.)
TEST(CmdRunsTheScript, RemovesAScriptNamedWithBlanksOrSpecialCharacters) {
  for (const std::string name : {"my build.bat", "a&b;c,d=e.bat", "x(1).bat", "up^and down.bat"}) {
    TempDir dir;
    testing_support::write_file(dir / "makefile", "made.txt :\r\n\techo made> made.txt\r\n");
    auto made = run_program(DOSMAKE_BINARY, {"-o" + name}, dir.path());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_TRUE(file_exists(dir / name)) << name;
    testing_support::write_file(dir / "run.bat", "@call \"" + name + "\"\r\n");

    auto ran = run_with_cmd(dir, "run.bat", "");
    EXPECT_EQ(ran.exit_code, 0) << name << ": " << ran.out << ran.err;
    EXPECT_EQ(ran.err, "") << name;
    EXPECT_EQ(read_file(dir / "made.txt"), "made\r\n") << name;
    EXPECT_FALSE(file_exists(dir / name)) << name << ": " << ran.out;
  }
}

// The lines that the README gives for stopping at the first failing
// command under cmd: the script stops with the command's status, the
// commands after it do not run and the script stays; once the cause is
// mended the same script runs to its end, also right after a command that
// failed before it (cmd's echo leaves the status as it is, so ~INIT sets
// it to 0 first).
TEST(CmdRunsTheScript, StopsAtTheFirstFailingCommandAndStaysForAnotherTry) {
  TempDir dir;
  testing_support::write_file(dir / "makefile",
                              "~INIT = cmd /c rem\r\n"
                              "~AFTER = if errorlevel 1 exit /b 1\r\n"
                              "last.txt : checked\r\n"
                              "\tcopy first.txt last.txt\r\n"
                              "checked : first.txt\r\n"
                              "\tcall check.bat\r\n"
                              "first.txt : source.txt\r\n"
                              "\techo first> first.txt\r\n");
  testing_support::write_file(dir / "source.txt", "the source\r\n");
  testing_support::write_file(dir / "check.bat", "@exit /b 1\r\n");
  auto made = run_program(DOSMAKE_BINARY, {}, dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string script = read_file(dir / "make$$$$.bat");
  ASSERT_EQ(script,
            "cmd /c rem\r\n"
            "echo first> first.txt\r\n"
            "if errorlevel 1 exit /b 1\r\n"
            "call check.bat\r\n"
            "if errorlevel 1 exit /b 1\r\n"
            "copy first.txt last.txt\r\n"
            "if errorlevel 1 exit /b 1\r\n"
            "delbat make$$$$.bat\r\n");

  auto stopped = run_with_cmd(dir, "make$$$$.bat", "");
  EXPECT_EQ(stopped.exit_code, 1) << stopped.out << stopped.err;
  EXPECT_EQ(read_file(dir / "first.txt"), "first\r\n");
  EXPECT_FALSE(file_exists(dir / "last.txt")) << stopped.out;
  EXPECT_EQ(read_file(dir / "make$$$$.bat"), script) << stopped.out;

  testing_support::write_file(dir / "check.bat", "@exit /b 0\r\n");
  testing_support::write_file(dir / "again.bat", "cmd /c exit 1\r\nmake$$$$.bat\r\n");
  auto again = run_with_cmd(dir, "again.bat", "");
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(read_file(dir / "last.txt"), "first\r\n") << again.out;
  EXPECT_FALSE(file_exists(dir / "make$$$$.bat")) << again.out;
}

}  // namespace
