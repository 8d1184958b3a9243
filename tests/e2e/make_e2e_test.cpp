// make, run for real in temporary directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/test_support.h"
#include "tests/support/worked_example.h"

namespace {

using make_e2e::File;
using make_e2e::kScript;
using make_e2e::not_a_library;
using make_e2e::run_make;
using make_e2e::stamp;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::TempDir;

// Runs the built make binary on small projects in temporary directories and checks the script it
// leaves, its output streams and its exit status. A test fills a directory, starts the program
// once or a few times, then reads back what is on disk. Most go through run_make, which writes the
// files, sets their times and starts the program in one call, so directories have to exist before
// it; tests that need links, modes, pipes or shell redirections start the program themselves.
// Which commands are expected follows from the minutes given to the files: a target older than
// something it depends on is rebuilt.
const char* const kExample = testing_support::kWorkedExample;

// The example project with the stamps of the worked example (larger is newer).
std::vector<File> example_files(int util_c = 9) {
  // With the default, util.c (9) is newer than util.obj (6), so util.obj is rebuilt, and prog.exe
  // (10) is linked again although its own stamp is the newest. main.obj (8) is newer than main.c
  // (5) and defs.h (4) and stays. Passing 5 for util.c leaves nothing stale. The makefile has
  // minute -1, as its time plays no part.
  return {{"makefile", -1, kExample}, {"prog.exe", 10}, {"main.obj", 8}, {"util.obj", 6},
          {"main.c", 5},              {"util.c", util_c}, {"defs.h", 4}};
}

TEST(MakeExample, WritesTheFiveLineScript) {
  TempDir dir;
  auto r = run_make(dir, example_files(), {});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / kScript),
            "echo start\r\ncc -c util.c\r\nlink main util\r\necho done\r\ndelbat make$$$$.bat\r\n");
}

// main.obj is up to date by its stamps, so the extra "cc -c main.c" can come only from -a.
TEST(MakeExample, AllObsolete) {
  TempDir dir;
  auto r = run_make(dir, example_files(), {"-a"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / kScript), "echo start\r\ncc -c util.c\r\ncc -c main.c\r\nlink main util\r\n"
                                      "echo done\r\ndelbat make$$$$.bat\r\n");
}

TEST(MakeExample, NoChangesWritesNoScriptAndLeavesAnOldOneAlone) {
  TempDir dir;
  // util.c at 5 is older than util.obj at 6, so no target is stale.
  auto files = example_files(5);
  // The old script has to survive: a run without changes may neither empty nor remove it, and its
  // text shows both.
  files.push_back({kScript, 1, "old script"});
  auto r = run_make(dir, files, {});
  EXPECT_EQ(r.out, "No changes.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / kScript), "old script");
}

// util.obj is stale here, but it is not among the things main.obj depends on, so asking for
// main.obj alone finds nothing to do.
TEST(MakeExample, ModuleNameAlone) {
  TempDir dir;
  auto r = run_make(dir, example_files(), {"main.obj"});
  EXPECT_EQ(r.out, "No changes.\n");
  EXPECT_FALSE(file_exists(dir / kScript));
}

TEST(MakeExample, DebugListingAfterTheRun) {
  TempDir dir;
  auto r = run_make(dir, example_files(), {"-d"});
  EXPECT_EQ(r.err, "");
  // The stamps are those from before the run: UTIL.OBJ is marked rebuilt and still shows minute 6,
  // because make only writes the commands to a script. A stamp is the DOS date and time words, so
  // minute 9 gives (20513, 24864): 12 << 11 is 24576, plus 9 << 5, which is 288.
  EXPECT_EQ(r.out, "UTIL.C " + stamp(9) + "\n\n" +
                       "DEFS.H " + stamp(4) + "\n\n" +
                       "MAIN.C " + stamp(5) + "\n\n" +
                       "UTIL.OBJ (root) (rebuilt) " + stamp(6) + "\ncc -c util.c\n\tDEFS.H\n\tUTIL.C\n\n" +
                       "MAIN.OBJ (root) " + stamp(8) + "\ncc -c main.c\n\tDEFS.H\n\tMAIN.C\n\n" +
                       "PROG.EXE (root) (rebuilt) " + stamp(10) + "\nlink main util\n\tUTIL.OBJ\n\tMAIN.OBJ\n\n");
  EXPECT_TRUE(file_exists(dir / kScript));
}

TEST(MakeExample, ScriptToStandardOutputThenTheListing) {
  TempDir dir;
  // With -n the script goes to standard output, ahead of the listing, and the -o name is used only
  // in the delbat line, in the case it was given.
  auto r = run_make(dir, example_files(), {"prog.exe", "-n", "-d", "-oBuild.Bat"});
  const std::string script_then_listing =
      "echo start\r\ncc -c util.c\r\nlink main util\r\necho done\r\ndelbat Build.Bat\r\nUTIL.C " + stamp(9) + "\n";
  // Only the start is compared, up to the first line of the listing; the test above covers the
  // listing in full.
  EXPECT_EQ(r.out.substr(0, script_then_listing.size()), script_then_listing);
  EXPECT_FALSE(file_exists(dir / kScript));
  EXPECT_FALSE(file_exists(dir / "Build.Bat"));
}

TEST(MakeExample, ScriptNameFromTheCommandLine) {
  TempDir dir;
  auto r = run_make(dir, example_files(), {"-ox.bat"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(file_exists(dir / kScript));
  std::string script = read_file(dir / "x.bat");
  // "delbat x.bat" is 12 characters, and CR LF makes 14.
  EXPECT_EQ(script.substr(script.size() - 14), "delbat x.bat\r\n");
}

// The last line gives delbat the script's name so that cmd and COMMAND.COM
// read back that one name: in quotes where they would split it, with '%'
// doubled; any other name as it is.
TEST(MakeExample, TheLastLineNamesTheScriptAsABatchFileReadsIt) {
  // A blank, a tab, or one of , ; = & | < > ^ brings the quotes; '$', '\\' and parentheses do not.
  // '%' is doubled with or without quotes, so "50% off.bat" needs both changes.
  struct Case {
    std::string name;  // after -o
    std::string line;  // the script's last line
  } cases[] = {
      {"make$$$$.bat", "delbat make$$$$.bat\r\n"},
      {"sub\\x(1).bat", "delbat sub\\x(1).bat\r\n"},
      {"my build.bat", "delbat \"my build.bat\"\r\n"},
      {"tab\tbed.bat", "delbat \"tab\tbed.bat\"\r\n"},
      {"a,b;c=d.bat", "delbat \"a,b;c=d.bat\"\r\n"},
      {"this&that.bat", "delbat \"this&that.bat\"\r\n"},
      {"a|b<c>d^e.bat", "delbat \"a|b<c>d^e.bat\"\r\n"},
      {"100%.bat", "delbat 100%%.bat\r\n"},
      {"50% off.bat", "delbat \"50%% off.bat\"\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // With -n no script file is made, so names that a file system may refuse, and the directory
    // "sub" that does not exist, can still be tried.
    auto r = run_make(dir, example_files(), {"-n", "-o" + c.name});
    EXPECT_EQ(r.exit_code, 0) << c.name;
    // Guards the subtraction below: the sizes are unsigned, so output shorter than the line would
    // wrap round to a huge start position.
    ASSERT_GE(r.out.size(), c.line.size()) << c.name;
    EXPECT_EQ(r.out.substr(r.out.size() - c.line.size()), c.line) << c.name;
  }
}

TEST(MakeExample, AnExistingScriptOfAnotherCaseIsReplaced) {
  TempDir dir;
  auto files = example_files();
  files.push_back({"OUT.BAT", 1, "old"});
  // The name on disk wins over the one on the command line: the new text goes into OUT.BAT, and no
  // second entry out.bat appears beside it.
  auto r = run_make(dir, files, {"-oout.bat"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(testing_support::entry_exists(dir / "out.bat"));
  EXPECT_EQ(read_file(dir / "OUT.BAT").substr(0, 12), "echo start\r\n");
}

// Names are found as DOS finds them.
TEST(MakeNames, CaseAndBackslashesDoNotMatter) {
  TempDir dir;
  auto r = run_make(dir,
                    {{"Makefile", -1, "t : Main.C src\\util.c\n\tbuild\n"},
                     {"t", 1},
                     {"main.c", 2},
                     {"src/util.c", 3}},
                    {"-d"});
  EXPECT_EQ(r.err, "");
  // Dependencies are visited from the last written to the first, so SRC\\UTIL.C comes before
  // MAIN.C. Both sources (2 and 3) are newer than t (1), so the rebuild also shows that both were
  // found under their other spellings.
  EXPECT_EQ(r.out, "SRC\\UTIL.C " + stamp(3) + "\n\nMAIN.C " + stamp(2) + "\n\n" + "T (root) (rebuilt) " +
                       stamp(1) + "\nbuild\n\tSRC\\UTIL.C\n\tMAIN.C\n\n");
}

TEST(MakeNames, ADirectoryNamedAsADependencyHasNoStamp) {
  TempDir dir;
  // Made before run_make, which creates the files and starts the program at once.
  mkdir((dir / "obj").c_str(), 0755);
  auto r = run_make(dir, {{"makefile", -1, "t : obj\n\tbuild\n"}, {"t", 1}}, {"-d"});
  EXPECT_EQ(r.err, "Can't get date for file 'OBJ'\n");
  // Without a stamp the directory is listed as (0, 0) and counts as older than t, so t is not
  // rebuilt.
  EXPECT_EQ(r.out, not_a_library("OBJ") + "No changes.\nOBJ (0, 0)\n\nT (root) " + stamp(1) + "\nbuild\n\tOBJ\n\n");
}

TEST(MakeNames, WildcardsInNamesMatchNothing) {
  TempDir dir;
  // a.c (2) is newer than t (1), so a pattern that matched it would have caused a rebuild; "No
  // changes." shows that it did not.
  auto r = run_make(dir, {{"makefile", -1, "t : *.c\n\tbuild\n"}, {"t", 1}, {"a.c", 2}}, {"-d"});
  EXPECT_EQ(r.err, "Can't get date for file '*.C'\n");
  const std::string expected = not_a_library("*.C") + "No changes.\n";
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

// How a name is written decides which node it is and which file it finds.
TEST(MakeNames, OneNodeForOneFileHoweverItIsWritten) {
  // In the first case p and obj/x.o are both at minute 1, so taking the two spellings for
  // different nodes would miss foo.c (2) and write nothing. In the second, p (3) is the newest
  // file and is linked only because both objects are rebuilt. In the last, tools.arc (2) is newer
  // than t (1) and would force a rebuild if the trailing separator were ignored; the backslash at
  // the end of the line does not join it to the next, as "echo t" is still t's command.
  struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {"'/' and '\\' are one separator: the stale object is rebuilt before the link",
       {{"makefile", -1, "p : obj\\x.o\n\tlink\nobj/x.o : foo.c\n\tcc x\n"}, {"p", 1}, {"obj/x.o", 1}, {"foo.c", 2}},
       {"-n"}, "cc x\r\nlink\r\ndelbat make$$$$.bat\r\n", ""},
      {"a \".\" component is dropped; the name first written is the one printed",
       {{"makefile", -1, "p : .\\x.o obj\\.\\y.o\n\tlink\nx.o : x.c\n\tcc x\nobj/y.o : y.c\n\tcc y\n"},
        {"p", 3}, {"x.o", 1}, {"x.c", 2}, {"obj/y.o", 1}, {"y.c", 2}},
       {"-n", "-d"},
       "cc y\r\ncc x\r\nlink\r\ndelbat make$$$$.bat\r\n"
       "Y.C " + stamp(2) + "\n\nX.C " + stamp(2) + "\n\nOBJ\\.\\Y.O (root) (rebuilt) " + stamp(1) +
           "\ncc y\n\tY.C\n\n.\\X.O (root) (rebuilt) " + stamp(1) + "\ncc x\n\tX.C\n\nP (root) (rebuilt) " +
           stamp(3) + "\nlink\n\tOBJ\\.\\Y.O\n\t.\\X.O\n\n",
       ""},
      {"a module name finds its target however it is written",
       {{"makefile", -1, "all :\n\tall\nobj\\x.o : x.c\n\tcc x\n"}, {"obj/x.o", 1}, {"x.c", 2}},
       {"-n", "./OBJ/x.o"}, "cc x\r\ndelbat make$$$$.bat\r\n", ""},
      {"a name that ends in a separator names a directory, never the file of that name",
       {{"makefile", -1, "t : tools.arc\\\n\techo t\n"}, {"t", 1}, {"tools.arc", 2}},
       {"-n", "-d"},
       not_a_library("TOOLS.ARC\\") + "No changes.\nTOOLS.ARC\\ (0, 0)\n\nT (root) " + stamp(1) +
           "\necho t\n\tTOOLS.ARC\\\n\n",
       "Can't get date for file 'TOOLS.ARC\\'\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = run_make(dir, c.files, c.args);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // A file without a date is only a warning: the last case has text on standard error and still
    // ends with status 0.
    EXPECT_EQ(r.exit_code, 0) << c.what;
  }
}

// Of two files whose names differ only in case, the one the makefile names
// is the one whose time counts.
TEST(MakeNames, TheSpellingOfTheMakefileIsTriedFirst) {
  SKIP_ON_WINDOWS("two files whose names differ only in case");
  TempDir dir;
  // main.c (3) makes main.o (2) stale, while Main.c (1) would leave it up to date, so the presence
  // of "cc main" tells which of them was taken.
  auto r = run_make(dir, {{"makefile", -1, "main.o : main.c\n\tcc main\n"}, {"Main.c", 1}, {"main.o", 2}, {"main.c", 3}},
                    {"-n", "-d"});
  EXPECT_EQ(r.out.substr(0, 30), "cc main\r\ndelbat make$$$$.bat\r\n");
  EXPECT_NE(r.out.find("MAIN.C " + stamp(3)), std::string::npos) << r.out;
}

// A directory that may be entered but not read: a file in it is found by
// its own spelling, or its lower-case form.
TEST(MakeNames, ADirectoryThatCannotBeListedStillAnswersForItsFiles) {
  SKIP_ON_WINDOWS("permission bits");
  TempDir dir;
  testing_support::write_file(dir / "makefile", "t : locked\\F.C\n\tbuild t\nu : locked\\G.C\n\tbuild u\nv : locked\\h.c\n\tbuild v\n");
  testing_support::write_file(dir / "locked/f.c", "");
  testing_support::write_file(dir / "locked/G.C", "");
  testing_support::write_file(dir / "locked/H.C", "");
  // The sources are set to 120 seconds after noon and the targets below to 60, so a source that is
  // found makes its target stale, and one that is not found leaves it alone.
  for (const char* name : {"locked/f.c", "locked/G.C", "locked/H.C"})
    testing_support::set_mtime(dir / name, testing_support::local_time(2020, 1, 1, 12, 0, 0) + 120);
  for (const char* name : {"t", "u", "v"}) {
    testing_support::write_file(dir / name, "");
    testing_support::set_mtime(dir / name, testing_support::local_time(2020, 1, 1, 12, 0, 0) + 60);
  }
  // Root can list a directory whatever its mode, so the program is run as an ordinary user, who is
  // given the directory here. Only root can give a file away, hence the test.
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "locked").c_str(), testing_support::kUnprivilegedUser, 0), 0);
  }
  // 0333 leaves the write and search bits without the read bit: a file can be opened by name, but
  // the names cannot be listed.
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0333), 0);
  auto r = testing_support::run_unprivileged(DOSMAKE_BINARY, {"-n", "-d", "t", "u", "v"}, dir.path());
  // Put back straight after the run, since an ordinary user cannot list the directory, and so
  // cannot clear it, while the read bit is off.
  chmod((dir / "locked").c_str(), 0755);
  // No other spelling is tried: "h.c" does not find H.C there.
  EXPECT_EQ(r.out.substr(0, r.out.find("delbat")), "build t\r\nbuild u\r\n" + not_a_library("LOCKED\\H.C"));
  EXPECT_EQ(r.err, "Can't get date for file 'LOCKED\\H.C'\n");
}

// The makefile that make reads is never replaced by its script.
TEST(MakeScript, TheMakefileItselfIsRefusedAsTheScript) {
  TempDir dir;
  const std::string makefile = "t : a\n\tbuild\n";
  // t does not exist, so there is a command to write and the script is really asked for. BUILD.MK
  // finds build.mk without regard to case, and that is the makefile being read.
  auto r = run_make(dir, {{"build.mk", -1, makefile}, {"a", 2}}, {"-f", "build.mk", "-oBUILD.MK"});
  EXPECT_EQ(r.err, "Cannot create: 'BUILD.MK'\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file(dir / "build.mk"), makefile);
}

TEST(MakeScript, ALinkToTheMakefileIsRefusedToo) {
  SKIP_ON_WINDOWS("symbolic links, which Windows gives only to administrators");
  TempDir dir;
  const std::string makefile = "t : a\n\tbuild\n";
  testing_support::write_file(dir / "makefile", makefile);
  // The two names have nothing in common, so the refusal has to come from the file that the link
  // leads to.
  ASSERT_EQ(symlink("makefile", (dir / "alias").c_str()), 0);
  auto r = run_make(dir, {{"a", 2}}, {"-oalias"});
  EXPECT_EQ(r.err, "Cannot create: 'alias'\n");
  EXPECT_EQ(read_file(dir / "makefile"), makefile);
}

// A makefile of `layers` layers of two targets, each depending on both
// targets of the next layer: 2^layers paths lead to the bottom.
std::string lattice(int layers) {
  // "all" comes first, which makes it the target when no module is named.
  std::string makefile = "all : l0a l0b\n\tall\n";
  for (int i = 0; i < layers; ++i) {
    // Empty for the bottom layer, whose targets then depend on nothing. With two layers, l0a and
    // l0b each depend on l1a and l1b, and "l1a :" stands alone.
    std::string next = i + 1 < layers ? "l" + std::to_string(i + 1) : "";
    for (const char* side : {"a", "b"}) {
      makefile += "l" + std::to_string(i) + side + " :" + (next.empty() ? "" : " " + next + "a " + next + "b") + "\n";
      makefile += "\tmake " + std::to_string(i) + side + "\n";
    }
  }
  return makefile;
}

// A script that cannot be created is said once, and the run ends with
// status 1 without claiming that nothing changed.
TEST(MakeScript, AScriptThatCannotBeCreatedIsReportedOnce) {
  // None of the targets exist, so every one of them has a command to write, and the failure could
  // be met again at each. In the lattice there are only 41 targets but 2^20, or 1048576, paths
  // from the top, so a walk that went on along every path after the failure would take very long.
  struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"a directory that is not there", {{"makefile", -1, "all : a b\n\tall\na :\n\ta\nb :\n\tb\n"}},
       {"-onodir\\x.bat"}, "Cannot create: 'nodir\\x.bat'\n"},
      {"twenty layers with a million paths", {{"makefile", -1, lattice(20)}}, {"-o/nonexistent/x.bat"},
       "Cannot create: '/nonexistent/x.bat'\n"},
      {"an empty name", {{"makefile", -1, "t :\n\tbuild\n"}}, {"-o"}, "Cannot create: ''\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto r = run_make(dir, c.files, c.args);
    EXPECT_EQ(r.err, c.err) << c.what;
    // Standard output has to be empty: "No changes." would be untrue, as commands were due and
    // could not be written.
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.exit_code, 1) << c.what;
  }
}

// A directory MF beside the makefile Mf: the script named mf is looked for
// once, finds the makefile, and leaves it alone.
TEST(MakeScript, TheMakefileIsFoundAsTheScriptBesideADirectoryOfItsName) {
  SKIP_ON_WINDOWS("a file and a directory whose names differ only in case");
  TempDir dir;
  // In byte order "MF" comes before "Mf", so a search that stopped at the first match of any kind
  // would find the directory and miss the makefile.
  mkdir((dir / "MF").c_str(), 0755);
  const std::string makefile = "t :\n\techo hello\n";
  auto r = run_make(dir, {{"Mf", -1, makefile}}, {"-f", "Mf", "-omf"});
  EXPECT_EQ(r.err, "Cannot create: 'mf'\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file(dir / "Mf"), makefile);
}

TEST(MakeScript, AFullDeviceIsReportedAndLeftAlone) {
  SKIP_ON_WINDOWS("a full device (/dev/full)");
  TempDir dir;
  // /dev/full can be opened but refuses each write for lack of space, which is why the message
  // says "write" and not "create".
  auto r = run_make(dir, {{"makefile", -1, "t :\n\tbuild\n"}}, {"-o/dev/full"});
  EXPECT_EQ(r.err, "Cannot write: '/dev/full'\n");
  EXPECT_EQ(r.exit_code, 1);
  // Cleaning up after a failed write must not remove the device; a run as root would be able to.
  EXPECT_TRUE(file_exists("/dev/full"));
}

// A file-size limit is a failed write like a full disk: the script, cut
// short, never takes its name, and the old script stays as it was.
TEST(MakeScript, AFileSizeLimitLeavesTheOldScriptAsItWas) {
  SKIP_ON_WINDOWS("a file-size limit (ulimit -f) through /bin/sh");
  TempDir dir;
  std::string makefile = "all : t0\n";
  // The names go on in lines of twenty as further dependencies of "all"; with t0 alone the script
  // would be far below the limit.
  for (int i = 1; i < 3000; ++i) makefile += "t" + std::to_string(i) + (i % 20 ? " " : "\n");
  makefile += "\n";
  for (int i = 0; i < 3000; ++i)
    makefile += "t" + std::to_string(i) + " :\n\techo a command that takes some room in the script " +
                std::to_string(i) + "\n";
  testing_support::write_file(dir / "makefile", makefile);
  testing_support::write_file(dir / "keep.bat", "echo the old script\r\n");
  // Each command takes at least 53 bytes with its CR LF, so the script passes 159000 bytes, while
  // 100 blocks are 51200 or 102400 bytes, depending on whether the shell counts in 512 or 1024.
  // Going over the limit raises SIGXFSZ, which by default kills the process, so the message and
  // status 1 also show that the program outlives the signal. With exec, the status is the
  // program's own.
  auto r = testing_support::run_program(
      "/bin/sh", {"-c", "ulimit -f 100 && exec " + std::string(DOSMAKE_BINARY) + " -okeep.bat"}, dir.path());
  EXPECT_EQ(r.err, "Cannot write: 'keep.bat'\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file(dir / "keep.bat"), "echo the old script\r\n");
  // The full list of entries shows that the unfinished script is not left behind under some other
  // name.
  EXPECT_EQ(testing_support::entries(dir.path()), (std::vector<std::string>{"keep.bat", "makefile"}));
}

// A script named as an open stream of dosmake's (such as the shell's log)
// is written through it, where the stream stands: appended to when it
// appends, never replaced.
TEST(MakeScript, AStreamIsWrittenWhereItStands) {
  SKIP_ON_WINDOWS("/dev/stdout and the shell's redirections");
  const std::string script = "build\r\ndelbat ";
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/stderr"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    testing_support::write_file(dir / "makefile", "t :\n\tbuild\n");
    testing_support::write_file(dir / "build.log", "earlier\n");
    struct stat before, after;
    ASSERT_EQ(stat((dir / "build.log").c_str(), &before), 0);
    // Both output streams are the log, opened for appending, so all four names lead to the same
    // file. For /dev/stdout it ends as "earlier", "build", "delbat /dev/stdout".
    auto r = testing_support::run_program(
        "/bin/sh", {"-c", std::string(DOSMAKE_BINARY) + " -o" + name + " >> build.log 2>&1"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(dir / "build.log"), "earlier\n" + script + name + "\r\n");
    ASSERT_EQ(stat((dir / "build.log").c_str(), &after), 0);
    // The text alone could also come from a new file holding a copy of the old lines; the same
    // inode number rules that out.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced";
  }
}

// A named pipe as the script is opened without waiting for a reader: with
// one it is written, without one the run says so at once.
TEST(MakeScript, APipeIsWrittenToAReaderAndRefusedWithoutOne) {
  SKIP_ON_WINDOWS("named pipes");
  TempDir dir;
  testing_support::write_file(dir / "makefile", "t :\n\tbuild\n");
  ASSERT_EQ(mkfifo((dir / "s.bat").c_str(), 0644), 0);
  // Both spellings have to reach the pipe s.bat, and the message repeats the name as it was typed:
  // name + 2 skips the "-o".
  for (const char* name : {"-os.bat", "-oS.BAT"}) {
    auto alone = testing_support::run_program(DOSMAKE_BINARY, {name}, dir.path(), {}, {}, 20);
    EXPECT_EQ(alone.err, "Cannot create: '" + std::string(name + 2) + "'\n");
    EXPECT_EQ(alone.exit_code, 1);
  }
  // O_NONBLOCK lets this open succeed before there is a writer, and keeps the read below from
  // waiting if nothing was written. The reader has to be open before the run and stay open after
  // it, as the pipe holds the text between the two.
  int reader = open((dir / "s.bat").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto read_by_one = testing_support::run_program(DOSMAKE_BINARY, {"-oS.BAT"}, dir.path());
  EXPECT_EQ(read_by_one.err, "");
  EXPECT_EQ(read_by_one.exit_code, 0);
  char got[64];
  ssize_t n = read(reader, got, sizeof got);
  close(reader);
  // The script is 21 bytes, well within the buffer. A failed read gives -1, which has to become 0
  // before it is used as an unsigned length.
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "build\r\ndelbat S.BAT\r\n");
}

// The script is a new file: it keeps the old script's owner and group
// (where the user may give them: root may), and another name (a hard link)
// of the old script keeps the old text.
TEST(MakeScript, TheNewScriptKeepsOwnerAndGroupWhileAHardLinkKeepsTheOldText) {
  SKIP_ON_WINDOWS("owners, groups and hard links");
  TempDir dir;
  testing_support::write_file(dir / "makefile", "t :\n\tbuild\n");
  testing_support::write_file(dir / "keep.bat", "echo the old script\r\n");
  // A mode that a newly created file would not get by itself, so finding it at the end shows that
  // it was carried over.
  ASSERT_EQ(chmod((dir / "keep.bat").c_str(), 0750), 0);
  ASSERT_EQ(link((dir / "keep.bat").c_str(), (dir / "other.bat").c_str()), 0);
  if (geteuid() == 0) {
    // Done before the stat below, which records the owner and group that the new script has to
    // match. Without root the file stays with the user who runs the test.
    ASSERT_EQ(chown((dir / "keep.bat").c_str(), testing_support::kUnprivilegedUser, testing_support::kUnprivilegedUser), 0);
  }
  struct stat old_script, made;
  ASSERT_EQ(stat((dir / "keep.bat").c_str(), &old_script), 0);
  auto r = testing_support::run_program(DOSMAKE_BINARY, {"-oKEEP.BAT"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "keep.bat"), "build\r\ndelbat KEEP.BAT\r\n");
  EXPECT_EQ(read_file(dir / "other.bat"), "echo the old script\r\n");
  ASSERT_EQ(stat((dir / "keep.bat").c_str(), &made), 0);
  // other.bat keeps the old inode in use, so its number cannot be given to the new file, and a
  // different number proves a replacement.
  EXPECT_NE(made.st_ino, old_script.st_ino);
  EXPECT_EQ(made.st_uid, old_script.st_uid);
  EXPECT_EQ(made.st_gid, old_script.st_gid);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(made.st_mode & 07777, 0750u);
}

TEST(MakeScript, AFullStandardOutputIsAFailure) {
  SKIP_ON_WINDOWS("a full device (/dev/full) as standard output, through /bin/sh");
  TempDir dir;
  testing_support::write_file(dir / "makefile", "t :\n\tbuild\n");
  // Only standard output is sent to the full device, so the message can still be read from
  // standard error. With -n the script is itself the output, and losing it has to show in the exit
  // status.
  auto r = testing_support::run_program("/bin/sh", {"-c", std::string(DOSMAKE_BINARY) + " -n > /dev/full"}, dir.path());
  EXPECT_EQ(r.err, "Cannot write to standard output\n");
  EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
