// The example project and the documented way to run a script on Linux,
// exactly as the README gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

// The README's command that runs a script, for the script named `script`,
// with the directory of the built programs first on PATH (for delbat).
testing_support::RunResult run_script(const TempDir& dir, const std::string& script, std::string_view input = {}) {
  const std::string bin = std::filesystem::path(DELBAT_BINARY).parent_path().string();
  const std::string command =
      "PATH='" + bin + "':$PATH; "
      "SCRIPT='" + script + "' sh -ec 'delbat() { command delbat \"$SCRIPT\"; }; "
      "text=$(tr -d \"\\r\" < \"$SCRIPT\"); eval \"$text\"'";
  return run_program("/bin/sh", {"-c", command}, dir.path(), input);
}

TEST(ExampleProject, TheScriptBuildsTheProgramAndTheNextRunHasNoChanges) {
  SKIP_ON_WINDOWS("the README's way of running a script on Linux, with /bin/sh and cc");
  TempDir dir;
  std::filesystem::copy(EXAMPLES_DIR "/hello", dir.path(), std::filesystem::copy_options::recursive);
  auto first = run_program(DOSMAKE_BINARY, {}, dir.path());
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_TRUE(file_exists(dir / "make$$$$.bat"));

  auto build = run_script(dir, "make$$$$.bat");
  EXPECT_EQ(build.exit_code, 0) << build.err;
  EXPECT_EQ(build.out, "Building hello\nDone\n");
  EXPECT_FALSE(file_exists(dir / "make$$$$.bat"));  // delbat removed it

  auto hello = run_program(dir / "hello", {"Linux"}, dir.path());
  EXPECT_EQ(hello.out, "Hello, Linux!\n");

  auto second = run_program(DOSMAKE_BINARY, {}, dir.path());
  EXPECT_EQ(second.out, "No changes.\n");
  EXPECT_EQ(second.err, "");
}

// A project whose commands make and copy files, one of them in a
// subdirectory and one reading its standard input, run through its script
// under the default name and under a name that exists in another case.
TEST(RunningTheScript, LeavesTheFilesAndNoScript) {
  SKIP_ON_WINDOWS("the README's way of running a script on Linux, with /bin/sh (CmdRunsTheScript runs it with cmd)");
  const std::string makefile =
      "all : copy.txt sub\\made.txt answer.txt\n"
      "\techo all done\n"
      "copy.txt : source.txt\n"
      "\tcp source.txt copy.txt\n"
      "sub\\made.txt : copy.txt\n"
      "\tmkdir -p sub && cp copy.txt sub/made.txt\n"
      "answer.txt : source.txt\n"
      "\tread answer && echo \"answer: $answer\" > answer.txt\n";
  struct Case {
    std::vector<std::string> args;  // of dosmake
    std::string on_disk;            // the script file that dosmake writes, named in the command
    std::string old_script;         // a file of that name before the run, if any
  } cases[] = {
      {{}, "make$$$$.bat", ""},
      {{"-oBUILD.BAT"}, "build.bat", "echo an old script\r\n"},
      {{"-oscripts\\Run.Bat"}, "scripts/Run.Bat", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing_support::write_file(dir / "makefile", makefile);
    testing_support::write_file(dir / "source.txt", "the source\n");
    std::filesystem::create_directory(dir / "scripts");
    if (!c.old_script.empty()) testing_support::write_file(dir / c.on_disk, c.old_script);
    auto made = run_program(DOSMAKE_BINARY, c.args, dir.path());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_TRUE(file_exists(dir / c.on_disk)) << c.on_disk;

    auto ran = run_script(dir, c.on_disk, "forty-two\n");
    EXPECT_EQ(ran.exit_code, 0) << c.on_disk << ": " << ran.err;
    EXPECT_EQ(ran.out, "all done\n") << c.on_disk;
    EXPECT_EQ(read_file(dir / "copy.txt"), "the source\n") << c.on_disk;
    EXPECT_EQ(read_file(dir / "sub/made.txt"), "the source\n") << c.on_disk;
    EXPECT_EQ(read_file(dir / "answer.txt"), "answer: forty-two\n") << c.on_disk;
    EXPECT_FALSE(file_exists(dir / c.on_disk)) << c.on_disk;
  }
}

TEST(RunningTheScript, ANameThatNamesNoScriptFailsLoudly) {
  SKIP_ON_WINDOWS("the README's way of running a script on Linux, with /bin/sh");
  TempDir dir;
  auto ran = run_script(dir, "BUILD.BAT");
  EXPECT_NE(ran.exit_code, 0);
  EXPECT_NE(ran.err.find("BUILD.BAT"), std::string::npos) << ran.err;
}

// delbat removes the file it names, found as dosmake finds names.
TEST(Delbat, RemovesTheNamedFileInAnyCase) {
  struct Case {
    std::vector<std::string> files;  // made before the run
    std::vector<std::string> args;
    std::string err;
    int exit_code;
    std::vector<std::string> left;  // files still there afterwards
  } cases[] = {
      {{"make$$$$.bat"}, {"make$$$$.bat"}, "", 0, {}},
      {{"build.bat", "other.bat"}, {"BUILD.BAT"}, "", 0, {"other.bat"}},
      {{"scripts/go.bat"}, {"SCRIPTS\\GO.BAT"}, "", 0, {}},
      {{"BUILD.BAT", "build.bat"}, {"Build.bat"}, "", 0, {"build.bat"}},  // the first in byte order (not on Windows)
      {{"keep.bat"}, {"gone.bat"}, "delbat: cannot remove 'gone.bat': no such file\n", 1, {"keep.bat"}},
      {{"keep.bat"}, {}, "usage: delbat <batchfile>\n", 1, {"keep.bat"}},
      {{"keep.bat"}, {"keep.bat", "more"}, "usage: delbat <batchfile>\n", 1, {"keep.bat"}},
  };
  for (const Case& c : cases) {
    // Names that differ only in case are one file on Windows.
    if (testing_support::on_windows() && c.files.size() == 2 && text::equal_folded(c.files[0], c.files[1])) continue;
    TempDir dir;
    for (const std::string& f : c.files) testing_support::write_file(dir / f, "x");
    auto r = run_program(DELBAT_BINARY, c.args, dir.path());
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.exit_code, c.exit_code) << what;
    EXPECT_EQ(testing_support::console_text(r.err).substr(0, c.err.size()), c.err) << what;
    EXPECT_EQ(r.out, "") << what;
    std::vector<std::string> left;
    for (const std::string& f : c.files)
      if (file_exists(dir / f)) left.push_back(f);
    EXPECT_EQ(left, c.left) << what;
  }
}

// The script's last line quotes a name with a blank: delbat takes the name
// inside the quotes when it is handed the line's argument as it stands, and
// a shell that reads the line hands it over without them.
TEST(Delbat, RemovesTheScriptThatTheLastLineNamesInQuotes) {
  SKIP_ON_WINDOWS("cmd takes the quotes off itself (CmdRunsTheScript runs such scripts)");
  for (const std::string name : {"my build.bat", "a;b.bat", "scripts\\Go On.bat"}) {
    for (bool by_shell : {false, true}) {
      TempDir dir;
      testing_support::write_file(dir / "makefile", "t :\n\techo t\n");
      std::filesystem::create_directory(dir / "scripts");
      auto made = run_program(DOSMAKE_BINARY, {"-o" + name}, dir.path());
      ASSERT_EQ(made.exit_code, 0) << made.err;
      std::string on_disk = name;
      std::replace(on_disk.begin(), on_disk.end(), '\\', '/');
      std::string script = read_file(dir / on_disk);
      std::string last = script.substr(script.rfind("delbat "));
      last.erase(last.size() - 2);  // the CR LF
      EXPECT_EQ(last, "delbat \"" + name + "\"");
      std::string argument = last.substr(7);
      auto r = by_shell ? run_program("/bin/sh", {"-c", "\"$0\" " + argument, DELBAT_BINARY}, dir.path())
                        : run_program(DELBAT_BINARY, {argument}, dir.path());
      EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
      EXPECT_EQ(r.err, "") << name;
      EXPECT_FALSE(file_exists(dir / on_disk)) << name;
    }
  }
}

TEST(Delbat, NeverRemovesADirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir / "old.bat");
  auto r = run_program(DELBAT_BINARY, {"OLD.BAT"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "old.bat"));
}

TEST(Delbat, HelpAndVersion) {
  TempDir dir;
  auto help = run_program(DELBAT_BINARY, {"--help"}, dir.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(testing_support::console_text(help.out).rfind("usage: delbat <batchfile>\n", 0), 0u);
  auto version = run_program(DELBAT_BINARY, {"--version"}, dir.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(testing_support::console_text(version.out), "delbat " DOSMAKE_VERSION "\n");
}

}  // namespace
