// runbat, the real program, running scripts in temporary directories: those
// that dosmake wrote for the example project and for small projects, and
// scripts written here to show one behaviour each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

// The directory of the built programs first on PATH (the scripts' commands
// may call them), and /bin/sh as the shell unless a test says otherwise.
std::vector<std::string> environment(const std::string& shell = "/bin/sh") {
  const std::string bin = std::filesystem::path(RUNBAT_BINARY).parent_path().string();
  const char* path = std::getenv("PATH");
  return {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), "SHELL=" + shell};
}

RunResult runbat(const TempDir& dir, const std::vector<std::string>& args, std::string_view input = {},
                 const std::string& shell = "/bin/sh") {
  return run_program(RUNBAT_BINARY, args, dir.path(), input, environment(shell));
}

RunResult dosmake(const TempDir& dir, const std::vector<std::string>& args) {
  return run_program(DOSMAKE_BINARY, args, dir.path(), {}, environment());
}

TEST(RunbatExample, BuildsTheExampleProjectAndTheNextRunHasNoChanges) {
  TempDir dir;
  std::filesystem::copy(EXAMPLES_DIR "/hello", dir.path(), std::filesystem::copy_options::recursive);
  RunResult made = dosmake(dir, {});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ASSERT_TRUE(file_exists(dir / "make$$$$.bat"));

  RunResult ran = runbat(dir, {});
  EXPECT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out, "Building hello\nDone\n");
  EXPECT_EQ(ran.err, "");
  EXPECT_FALSE(file_exists(dir / "make$$$$.bat"));

  RunResult hello = run_program(dir / "hello", {"Linux"}, dir.path());
  EXPECT_EQ(hello.out, "Hello, Linux!\n");
  RunResult again = dosmake(dir, {});
  EXPECT_EQ(again.out, "No changes.\n");
  EXPECT_EQ(again.err, "");
}

// A script named with -o, run by a name in another case than the file has
// on disk; its commands run from the directory runbat starts in, wherever the
// script lies.
TEST(RunbatWithDosmake, RunsTheScriptNamedWithOInAnyCase) {
  struct Case {
    std::vector<std::string> dosmake_args;
    std::string old_script;  // a file there before dosmake runs, if any
    std::string on_disk;     // the script dosmake writes
    std::string runbat_arg;
  } cases[] = {
      {{"-oBUILD.BAT"}, "", "BUILD.BAT", "build.bat"},
      {{"-oBUILD.BAT"}, "build.bat", "build.bat", "Build.Bat"},
      {{"-oscripts\\Run.Bat"}, "", "scripts/Run.Bat", "SCRIPTS\\RUN.BAT"},
      {{"-oa$b c'd.bat"}, "", "a$b c'd.bat", "A$B C'D.BAT"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "makefile", "out.txt : in.txt\n\tcp in.txt out.txt\n\techo copied\n");
    write_file(dir / "in.txt", "text\n");
    std::filesystem::create_directory(dir / "scripts");
    if (!c.old_script.empty()) write_file(dir / c.old_script, "echo an old script\r\n");
    RunResult made = dosmake(dir, c.dosmake_args);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_TRUE(testing_support::entry_exists(dir / c.on_disk)) << c.on_disk;

    RunResult ran = runbat(dir, {c.runbat_arg});
    EXPECT_EQ(ran.exit_code, 0) << c.runbat_arg << ": " << ran.err;
    EXPECT_EQ(ran.out, "copied\n") << c.runbat_arg;
    EXPECT_EQ(read_file(dir / "out.txt"), "text\n") << c.runbat_arg;
    EXPECT_FALSE(file_exists(dir / c.on_disk)) << c.runbat_arg;
  }
}

// A command that fails stops the run with its status and keeps the script;
// once the fault is mended, the same script runs to its end.
TEST(RunbatWithDosmake, AFailureKeepsTheScriptForAnotherTry) {
  TempDir dir;
  write_file(dir / "makefile",
             "all : b.txt a.txt\n\techo all done\n"
             "a.txt :\n\tcp missing.txt a.txt\n"
             "b.txt :\n\techo b > b.txt\n");
  RunResult made = dosmake(dir, {"-n"});
  ASSERT_EQ(made.out, "cp missing.txt a.txt\r\necho b > b.txt\r\necho all done\r\ndelbat make$$$$.bat\r\n");
  ASSERT_EQ(dosmake(dir, {}).exit_code, 0);
  const std::string script = read_file(dir / "make$$$$.bat");

  RunResult failed = runbat(dir, {});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("runbat: make$$$$.bat: line 1 failed with status 1; the script is kept\n"),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(file_exists(dir / "b.txt"));
  EXPECT_EQ(read_file(dir / "make$$$$.bat"), script);

  write_file(dir / "missing.txt", "now here\n");
  RunResult again = runbat(dir, {});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "all done\n");
  EXPECT_EQ(read_file(dir / "a.txt"), "now here\n");
  EXPECT_EQ(read_file(dir / "b.txt"), "b\n");
  EXPECT_FALSE(file_exists(dir / "make$$$$.bat"));
}

// Scripts written as dosmake writes them (CR LF, `delbat` last), each showing
// one rule of the run.
struct Case {
  const char* what;
  std::string script;                // make$$$$.bat
  std::vector<std::string> args;     // of runbat
  std::string input;                 // standard input
  int exit_code;
  std::string out;
  std::string err;                   // standard error, exactly
  bool script_left;
  std::vector<std::pair<std::string, std::string>> files;  // made by the run, with their content
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a cd holds for the lines after it, and the script is still removed",
       "mkdir sub\r\ncd sub\r\necho here > here.txt\r\ndelbat make$$$$.bat\r\n", {}, "", 0, "", "", false,
       {{"sub/here.txt", "here\n"}}},
      {"a variable set on one line holds for the next",
       "x=five\r\necho \"x is $x\"\r\ndelbat make$$$$.bat\r\n", {}, "", 0, "x is five\n", "", false, {}},
      {"standard input is the user's, line after line",
       "read a\r\nread b\r\necho \"$b $a\"\r\ncat\r\ndelbat make$$$$.bat\r\n", {}, "first\nsecond\nthird\n", 0,
       "second first\nthird\n", "", false, {}},
      {"the status of the failing command is passed on and no later line runs",
       "echo one\r\nsh -c 'exit 7'\r\necho two > two.txt\r\ndelbat make$$$$.bat\r\n", {}, "", 7, "one\n",
       "runbat: make$$$$.bat: line 2 failed with status 7; the script is kept\n", true, {}},
      {"a line fails as a whole: a && b stops the run when a fails",
       "false && echo no\r\necho two > two.txt\r\ndelbat make$$$$.bat\r\n", {}, "", 1, "",
       "runbat: make$$$$.bat: line 1 failed with status 1; the script is kept\n", true, {}},
      {"-k goes on after failures, removes the script and gives the first failure's status",
       "sh -c 'exit 3'\r\necho two\r\nfalse\r\necho four > four.txt\r\ndelbat make$$$$.bat\r\n", {"-k"}, "", 3,
       "two\n",
       "runbat: make$$$$.bat: line 1 failed with status 3; going on\n"
       "runbat: make$$$$.bat: line 3 failed with status 1; going on\n",
       false, {{"four.txt", "four\n"}}},
      {"-k with every line fine", "echo fine\r\ndelbat make$$$$.bat\r\n", {"-k"}, "", 0, "fine\n", "", false, {}},
      {"the delbat line is found in any case and with blank lines after it",
       "echo hi\r\n  DelBat MAKE$$$$.BAT\r\n\r\n \r\n", {}, "", 0, "hi\n", "", false, {}},
      {"without a delbat line the script stays", "echo kept\r\n", {}, "", 0, "kept\n", "", true, {}},
      {"a delbat line that is not the last is a command like any other",
       "echo x > other.bat\r\ndelbat OTHER.BAT\r\necho after\r\n", {}, "", 0, "after\n", "", true,
       {{"other.bat", ""}}},
      {"lone LFs end lines too, and a last line needs no line end", "echo one\necho two", {}, "", 0, "one\ntwo\n",
       "", true, {}},
      {"Ctrl-Z ends the text", "echo one\r\n\x1a" "echo two\r\n", {}, "", 0, "one\n", "", true, {}},
      {"a line's $ and quotes are the shell's, the script's name is not",
       "echo '$$$$' \"[$#]\"\r\ndelbat make$$$$.bat\r\n", {}, "", 0, "$$$$ [0]\n", "", false, {}},
      {"the commands do not get the handle the lines come on",
       "sh -c 'if [ -e /dev/fd/3 ]; then echo open; else echo closed; fi'\r\ndelbat make$$$$.bat\r\n", {}, "", 0,
       "closed\n", "", false, {}},
      {"an empty script", "", {}, "", 0, "", "", true, {}},
      {"a NUL byte: nothing runs", "echo one\r\necho t\0wo\r\ndelbat make$$$$.bat\r\n"s, {}, "", 1, "",
       "runbat: make$$$$.bat: line 2 holds a NUL byte, which no shell can take; nothing was run\n", true, {}},
      {"no such script", "", {"nothing.bat"}, "", 1, "", "runbat: cannot read 'nothing.bat': no such file\n", true,
       {}},
      {"two scripts", "", {"a.bat", "b.bat"}, "", 2, "", "usage: runbat [-k] [script]\n", true, {}},
      {"an unknown option", "", {"-x"}, "", 2, "", "usage: runbat [-k] [script]\n", true, {}},
  };
  return all;
}

TEST(Runbat, RunsEachLineInOneShell) {
  for (const Case& c : cases()) {
    TempDir dir;
    write_file(dir / "make$$$$.bat", c.script);
    RunResult r = runbat(dir, c.args, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    // The usage text goes on after its first line.
    bool usage = c.err.rfind("usage:", 0) == 0;
    EXPECT_EQ(usage ? r.err.substr(0, c.err.size()) : r.err, c.err) << c.what;
    EXPECT_EQ(file_exists(dir / "make$$$$.bat"), c.script_left) << c.what;
    EXPECT_FALSE(file_exists(dir / "two.txt")) << c.what;
    for (const auto& [path, content] : c.files) EXPECT_EQ(read_file(dir / path), content) << c.what << ": " << path;
  }
}

// The script's name goes to the shell as data, never as text it reads: a
// name made to break out of quotes runs no command of its own.
TEST(Runbat, TheScriptsNameIsNeverShellText) {
  for (const std::string name : {"a'; touch pwned; '.bat", "$(touch pwned).bat", "`touch pwned`.bat", "-x.bat"}) {
    TempDir dir;
    write_file(dir / name, "echo ran\r\ndelbat " + name + "\r\n");
    RunResult r = runbat(dir, {"--", name});
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, "ran\n") << name;
    EXPECT_FALSE(file_exists(dir / name)) << name;
    EXPECT_FALSE(file_exists(dir / "pwned")) << name;
  }
}

// $SHELL runs the lines; without one, /bin/sh does.
TEST(Runbat, RunsTheLinesInTheUsersShell) {
  TempDir dir;
  // bash tells itself by a variable that sh has not.
  const std::string script = "echo \"${BASH_VERSION:+bash}\"\r\ndelbat make$$$$.bat\r\n";
  if (file_exists("/bin/bash")) {
    write_file(dir / "make$$$$.bat", script);
    RunResult bash = runbat(dir, {}, {}, "/bin/bash");
    EXPECT_EQ(bash.exit_code, 0) << bash.err;
    EXPECT_EQ(bash.out, "bash\n");
  }
  write_file(dir / "make$$$$.bat", script);
  RunResult none = runbat(dir, {}, {}, "");
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, file_exists("/bin/sh") && std::filesystem::canonical("/bin/sh").filename() == "bash" ? "bash\n"
                                                                                                         : "\n");

  write_file(dir / "make$$$$.bat", script);
  RunResult missing = runbat(dir, {}, {}, dir / "no-such-shell");
  EXPECT_EQ(missing.exit_code, 127);
  EXPECT_EQ(missing.err, "runbat: cannot run the shell '" + dir / "no-such-shell" + "': No such file or directory\n");
  EXPECT_TRUE(file_exists(dir / "make$$$$.bat"));
}

// The lines wait for the shell in a file of TMPDIR: without one, nothing runs.
TEST(Runbat, NoTemporaryFileNoRun) {
  TempDir dir;
  write_file(dir / "make$$$$.bat", "echo ran > ran.txt\r\ndelbat make$$$$.bat\r\n");
  std::vector<std::string> env = environment();
  env.push_back("TMPDIR=" + dir / "no-such-dir");
  RunResult r = run_program(RUNBAT_BINARY, {}, dir.path(), {}, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "runbat: cannot make a temporary file: No such file or directory\n");
  EXPECT_FALSE(file_exists(dir / "ran.txt"));
  EXPECT_TRUE(file_exists(dir / "make$$$$.bat"));
}

TEST(Runbat, HelpAndVersion) {
  TempDir dir;
  RunResult help = runbat(dir, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("usage: runbat [-k] [script]\n", 0), 0u);
  RunResult version = runbat(dir, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "runbat " DOSMAKE_VERSION "\n");
}

}  // namespace
