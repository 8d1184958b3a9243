// dosmake --lint: a warning, with the makefile's name and line, for each
// habit of GNU make that this dialect reads otherwise, and for names that
// nothing answers for; the run itself says and writes what it does without.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/test_support.h"

namespace {

using make_e2e::File;
using make_e2e::run_make;
using testing_support::TempDir;

// The makefile's name is fixed, so this serves only runs that read the default makefile; a run
// with -f has to spell out its own prefix.
std::string warning(int line, const std::string& text) {
  return "makefile:" + std::to_string(line) + ": warning: " + text + "\n";
}

// Begins with a colon because it follows the quoted signs: several signs in one command share a
// single warning, as in '$@', '$<', '$^'.
const std::string kNotHere = ": no meaning here, it goes into the script as it stands (a macro is #(NAME))";
const std::string kNoRule =
    "no rule: a rule's colon stands apart ('target : dependencies'); these words are dependencies of the target "
    "before";
// Left open at the end, since the place of the line decides how it goes on: before the first rule
// there is no target to take the words, after one they belong to the target before.
const std::string kNoMacro =
    "no macro: a macro is defined as 'NAME = value', its '=' standing apart; these words are dependencies";
// `name` has to be in capitals, the form in which the names of a makefile are reported.
std::string nothing_for(const std::string& name) {
  return "no file, no rule, no archive member and no library version answers for " + name;
}

struct Case {
  const char* what;
  std::vector<File> files;  // the makefile among them
  // The order within this text does not matter to the test, but the number does: a warning
  // expected twice must be listed twice.
  std::string warnings;     // what --lint adds to standard error
};

std::vector<Case> cases() {
  const std::string rule = "prog : main.o\n\tlink main.o\nmain.o : main.c\n\tcc -c main.c\n";
  const std::vector<File> sources = {{"main.c", 1}, {"main.o", 2}, {"prog", 3}};
  // Each call works on its own copy of `sources`, so no case sees the makefile of another.
  auto with = [&](std::string makefile) {
    std::vector<File> files = sources;
    files.push_back({"makefile", -1, std::move(makefile)});
    return files;
  };
  return {
      {"a makefile without a habit", with(rule), ""},
      {"$( in a command", with(rule + "\t$(CC) -o prog\n"), warning(5, "'$('" + kNotHere)},
      {"${ in a command", with(rule + "\t${CC} -o prog\n"), warning(5, "'${'" + kNotHere)},
      {"$@, $< and $^ in one command", with(rule + "\tcc -o $@ $< $^\n"),
       warning(5, "'$@', '$<', '$^'" + kNotHere)},
      {"$( in a dependency names a file", with("prog : $(OBJS)\n\tlink\n"),
       warning(1, "'$('" + kNotHere) + warning(1, nothing_for("$(OBJS)"))},
      {"a macro's value brings it in", with("LINK = link $@\n" + rule + "\t#(LINK)\n"),
       warning(1, "'$@'" + kNotHere) + warning(6, "'$@'" + kNotHere)},
      {"a line ending in a backslash", with("OBJS = main.o \\\n\tutil.o\nprog : #(OBJS)\n\tlink\n"),
       warning(1, "a '\\' at the end of a line does not join the next line to it") +
           warning(3, "a '\\' at the end of a line does not join the next line to it") + warning(3, nothing_for("\\"))},
      {"a pattern rule", with(rule + "%.o : %.c\n\tcc -c $<\n"),
       warning(5, "'%' is no pattern here: this rule is for a target named '%.O'") + warning(6, "'$<'" + kNotHere) +
           warning(5, nothing_for("%.C"))},
      {".PHONY first is the default target", with(".PHONY : clean\n" + rule + "clean :\n\trm -f *.o\n"),
       warning(1, ".PHONY is an ordinary target here, and as the first rule it is the one built when no name is given")},
      {".PHONY after the first rule", with(rule + ".PHONY : clean\n"),
       warning(5, ".PHONY is an ordinary target here") + warning(5, nothing_for("CLEAN"))},
      {"a colon glued to its target", with(rule + "util.o: util.c\n\tcc -c util.c\n"),
       warning(5, kNoRule) + warning(5, nothing_for("UTIL.C")) + warning(5, nothing_for("UTIL.O:"))},
      {"a colon glued to the dependencies", with(rule + "util.o :util.c\n"),
       warning(5, kNoRule) + warning(5, nothing_for(":UTIL.C")) + warning(5, nothing_for("UTIL.O"))},
      {"a drive letter is no glued colon", with(rule + "c:\\src\\main.h\n"), warning(5, nothing_for("C:\\SRC\\MAIN.H"))},
      {"NAME=value before the first rule", with("CC=gcc\n" + rule),
       warning(1, kNoMacro + ", and before the first rule there is none")},
      {"NAME= value after a rule", with(rule + "CC= gcc\n"),
       warning(5, kNoMacro + " of the target before") + warning(5, nothing_for("GCC")) + warning(5, nothing_for("CC="))},
      {"NAME := value", with(rule + "CC := gcc\n"),
       warning(5, kNoMacro + " of the target before") + warning(5, nothing_for(":=")) + warning(5, nothing_for("CC")) +
           warning(5, nothing_for("GCC"))},
      {"a misspelt dependency", with("prog : main.o parse.x\n\tlink\nmain.o : main.c\n"),
       warning(1, nothing_for("PARSE.X"))},
      {"... also below a target the walk does not reach", with(rule + "clean : clean.x\n\trm *.o\n"),
       warning(5, nothing_for("CLEAN.X"))},
      {"a line cut at 511 characters", with(rule + "! " + std::string(520, 'x') + "\n"),
       warning(5, "the line is longer than 511 characters: the rest is read as a line of its own") +
           warning(5, nothing_for(std::string(11, 'X')))},
      {"a line of exactly 511 characters is whole", with(rule + "! " + std::string(509, 'x') + "\n"), ""},
  };
}

TEST(MakeLint, EachHabitItsWarningAndTheRunAsWithout) {
  for (const Case& c : cases()) {
    // Separate directories, so that nothing one run leaves behind can affect the other.
    TempDir plain_dir, lint_dir;
    auto plain = run_make(plain_dir, c.files, {"-n"});
    auto lint = run_make(lint_dir, c.files, {"-n", "--lint"});
    EXPECT_EQ(lint.out, plain.out) << c.what;
    EXPECT_EQ(lint.exit_code, plain.exit_code) << c.what;
    // The warnings of the lines come as the lines are read, those of the
    // names after the walk.
    EXPECT_EQ(lint.err.size(), plain.err.size() + c.warnings.size()) << c.what << "\n" << lint.err;
    std::string rest = lint.err;
    // Takes the expected warnings one line at a time, newline included, and strikes one occurrence
    // of each from the output, so a repeated warning must really be there twice.
    for (std::size_t at = 0, end; (end = c.warnings.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = c.warnings.substr(at, end - at + 1);
      std::size_t found = rest.find(line);
      EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "in\n" << lint.err;
      // Erasing at npos would throw and end the test before the remaining cases had run.
      if (found != std::string::npos) rest.erase(found, line.size());
    }
    // What is left must be the ordinary messages, complete and in their usual order.
    EXPECT_EQ(rest, plain.err) << c.what;
  }
}

TEST(MakeLint, AStampInTheFuture) {
  TempDir dir;
  // 25 hours ahead, so the stamp stays in the future even if a conversion to local time shifts it
  // by an hour.
  std::time_t tomorrow = std::time(nullptr) + 86400 + 3600;
  testing_support::write_file(dir / "makefile", "prog : main.c\n\tcc main.c\n");
  testing_support::write_file(dir / "main.c", "");
  // Has to come after the file is written, since writing would set the time back to now.
  testing_support::set_mtime(dir / "main.c", tomorrow);
  auto r = testing_support::run_program(DOSMAKE_BINARY, {"-n", "--lint"}, dir.path());
  std::string prefix = "makefile:1: warning: MAIN.C has a time stamp in the future (";
  // Only the beginning is compared: the stamp in the parentheses changes with each run. rfind from
  // position 0 can match nowhere but at the start.
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  EXPECT_EQ(r.out, "cc main.c\r\ndelbat make$$$$.bat\r\n");
}

TEST(MakeLint, WarnsOfTheMakefileByTheNameGiven) {
  TempDir dir;
  auto r = run_make(dir, {{"Build.Mak", -1, "prog : nothing.c\n"}}, {"-f", "Build.Mak", "--lint"});
  // The makefile keeps the spelling given to -f, while the dependency is reported in capitals.
  EXPECT_EQ(r.err, "Build.Mak:1: warning: " + nothing_for("NOTHING.C") + "\n");
  // The rule has no commands, so even without -n there is nothing to carry out.
  EXPECT_EQ(r.out, "No changes.\n");
}

}  // namespace
