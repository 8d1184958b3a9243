// Every message of make's engine, on its own stream, from a real run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/test_support.h"

namespace {

using make_e2e::File;
using make_e2e::not_a_library;
using make_e2e::run_make;
using testing_support::TempDir;

// Compared byte for byte with the start of the output, so spelling and blanks count. It stops at
// the AUTHOR heading because the credit lines below that are checked by shape only. As an array,
// not a pointer, it lets sizeof kUsage - 1 give the length without the closing NUL.
const char kUsage[] =
    "MAKE - Maintain seperate source files\n\n"
    "SYNOPSIS\n"
    "   MAKE [-f file] [-a] [-n] [-d] [name] ...\n"
    "      f: use 'file' instead of default makefile\n"
    "      a: assume all modules are obsolete (recompile everything)\n"
    "      n: don't recompile, just list steps to recompile\n"
    "      d: debugging (print tree, file info)\n"
    "      name: module name to recompile\n\n"
    "   'secret' options (not to be used by humans):\n"
    "      -ofile       'file' is the script file to write to\n\n"
    "AUTHOR\n";

// One run and what it must give. A row that leaves out exit_code expects 0, even where it expects
// text on the error stream, as for an undefined macro: a message does not by itself mean a failing
// status.
struct Case {
  const char* what;
  std::vector<File> files;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exit_code = 0;
};

// Gives m0 up to m(count - 1), no name twice. The messages show them in capitals, so m0 is
// reported as M0.
std::vector<std::string> module_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("m" + std::to_string(i));
  return names;
}

// The rows that use this create neither t nor a. A missing dependency does not make its target
// obsolete, so they expect "No changes." and no script although the target has a command.
const std::string kTarget = "t : a\n\tbuild\n";

// `text` as Notepad saves "Unicode" (UTF-16, little-endian), each byte a character.
std::string utf16le(std::string_view text) {
  // A zero byte after each character is right only for ASCII text, which is what the caller
  // passes: "CC" becomes the bytes 43 00 43 00.
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// Two rows depend on how their literals are written. The UTF-8 mark is a literal of its own, since
// the C's of "CC" would otherwise be read as more digits of the last hex escape. The big-endian
// text is given its length, 12, because a string built from the bare literal would end at the
// first zero byte.
std::vector<Case> cases() {
  return {
      {"unknown switches, as typed", {{"makefile", -1, kTarget}}, {"-q", "-Q", "-", "-x", "-d"},
       not_a_library("T") + not_a_library("A") + "No changes.\nA (0, 0)\n\nT (root) (0, 0)\nbuild\n\tA\n\n",
       "Unknown switch: q\nUnknown switch: Q\nUnknown switch: \nUnknown switch: x\nCan't get date for file 'A'\n", 1},
      {"-f as the last argument", {{"makefile", -1, kTarget}}, {"-d", "-f"}, "", "-f needs filename argument.\n"},
      {"-F glued text is ignored; the next argument is the makefile", {{"x.mak", -1, kTarget}},
       {"-Fignored", "X.mak", "-n"}, "No changes.\n", ""},
      {"a -f makefile that cannot be opened", {{"makefile", -1, kTarget}}, {"-f", "x.mak", "-d"}, "",
       "Cannot open makefile 'X.MAK'.\n", 1},
      {"no default makefile", {}, {"-d"}, "", "Cannot open makefile.\n", 1},
      {"the second default name", {{"..makefile", -1, "t :\n\tfrom dotdot\n"}}, {"-n"},
       "from dotdot\r\ndelbat make$$$$.bat\r\n", ""},
      {"fifty module names are fine", {{"makefile", -1, kTarget}}, module_names(50), "No changes.\n",
       [] {
         // The lambda is called on the spot, so the field holds fifty lines, from 'M0' to 'M49'.
         // Fifty names are still looked up one by one; with one more, the next row expects a
         // single message and no lookup.
         std::string err;
         for (int i = 0; i < 50; ++i) err += "Can't find root 'M" + std::to_string(i) + "'.\n";
         return err;
       }(), 1},
      {"the fifty-first ends the run", {{"makefile", -1, kTarget}}, module_names(51), "", "Too many module names.\n"},
      {"? and a are module names", {{"makefile", -1, kTarget}}, {"?", "a"}, "No changes.\n",
       "Can't find root '?'.\n'A' is not a root!\n", 1},
      {"a dependency before the first rule", {{"makefile", -1, "early bird\n" + kTarget}}, {"-n"},
       "No changes.\n",
       "No current root, can't add dependency 'BIRD'\nNo current root, can't add dependency 'EARLY'\n"},
      {"undefining what is not defined", {{"makefile", -1, "NOPE =\n" + kTarget}}, {"-n"}, "No changes.\n",
       "Can't undefine macro 'NOPE'\n"},
      {"an undefined macro", {{"makefile", -1, "t : #(X)\n"}}, {"-n"}, "delbat make$$$$.bat\r\n",
       "Undefined macro: X\n"},
      {"a missing parenthesis", {{"makefile", -1, "t : #(X\r\n"}}, {"-n"}, "delbat make$$$$.bat\r\n",
       "Missing `)':\n  t : #(X\n\nUndefined macro: X\n\n"},
      {"the expansion limit, once", {{"makefile", -1, "t : " + std::string(600, 'a') + "\n" + std::string(520, '!') + "\n"}},
       {"-n"}, "No changes.\n", "Macro expansion limit exceeded: truncation occurred\n"},
      {"a module name that names no node", {{"makefile", -1, kTarget}}, {"nope", "-n"}, "No changes.\n",
       "Can't find root 'NOPE'.\n", 1},
      {"a module name that names a file", {{"makefile", -1, kTarget}}, {"A", "-n"}, "No changes.\n",
       "'A' is not a root!\n", 1},
      {"a missing file, only with -d", {{"makefile", -1, "t : foo.h foo.h\n"}}, {"-d"},
       not_a_library("T") + not_a_library("FOO.H") + "No changes.\nFOO.H (0, 0)\n\nT (root) (0, 0)\n\tFOO.H\n\tFOO.H\n\n", "Can't get date for file 'FOO.H'\n"},
      {"a missing target is not reported", {{"makefile", -1, "t : u\nu : v\n"}}, {"-d"},
       not_a_library("T") + not_a_library("U") + not_a_library("V") + "No changes.\nV (0, 0)\n\nU (root) (0, 0)\n\tV\n\nT (root) (0, 0)\n\tU\n\n", "Can't get date for file 'V'\n"},
      {"an empty script name", {{"makefile", -1, "t :\n\tbuild\n"}}, {"-o"}, "", "Cannot create: ''\n", 1},
      {"--version alone", {{"makefile", -1, kTarget}}, {"--version"}, "dosmake " DOSMAKE_VERSION "\n", ""},
      {"-? and -h among other arguments are unknown switches, /? a name", {{"makefile", -1, kTarget}},
       {"-?", "/?", "-h", "-n"}, "No changes.\n", "Unknown switch: ?\nUnknown switch: h\nCan't find root '/?'.\n", 1},
      {"a UTF-8 byte-order mark is no part of the first line",
       {{"makefile", -1, "\xEF\xBB\xBF" "CC = cl /c\r\nt : a.c\r\n\t#(CC) a.c\r\n"}, {"t", 0}, {"a.c", 1}}, {"-n"},
       "cl /c a.c\r\ndelbat make$$$$.bat\r\n", ""},
      {"a UTF-16 makefile is refused", {{"makefile", -1, "\xFF\xFE" + utf16le("CC = cl /c\r\nt : a.c\r\n")}, {"a.c", 1}},
       {"-d"}, "", "Makefile 'makefile' is UTF-16 text; save it as ANSI or UTF-8.\n", 1},
      {"a big-endian one too, named with -f", {{"x.mak", -1, std::string("\xFE\xFF\0t\0 \0:\0\r\0\n", 12)}},
       {"-f", "x.mak"}, "", "Makefile 'X.MAK' is UTF-16 text; save it as ANSI or UTF-8.\n", 1},
      {"--help and --version among other arguments are unknown switches", {{"makefile", -1, kTarget}},
       {"--help", "--version", "-n"}, "No changes.\n", "Unknown switch: -\nUnknown switch: -\n", 1},
  };
}

// Each row gets a fresh directory, so no file of one run can reach the next. The checks are
// EXPECTs, so one failing row does not hide those after it.
TEST(MakeMessages, EachOnItsStream) {
  for (const Case& c : cases()) {
    TempDir dir;
    auto r = run_make(dir, c.files, c.args);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
  }
}

// Asked for as DOS and Windows users ask; no makefile is looked for.
TEST(MakeMessages, UsageForALoneQuestionMark) {
  for (const char* arg : {"?", "?anything", "/?", "-?", "-h", "-H", "-help", "--help"}) {
    TempDir dir;
    auto r = run_make(dir, {}, {arg});
    EXPECT_EQ(r.out.substr(0, sizeof kUsage - 1), kUsage) << arg;
    // Two credit lines of three blanks and some words follow.
    std::string credits = r.out.substr(sizeof kUsage - 1);
    // Searching backwards from position 0 can match only there, so this tests how the text begins.
    // It must be an ASSERT: it also proves that credits is not empty, which back() below needs.
    ASSERT_EQ(credits.rfind("   ", 0), 0u);
    EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 2);
    EXPECT_EQ(credits.back(), '\n');
    EXPECT_EQ(r.err, "") << arg;
    EXPECT_EQ(r.exit_code, 0) << arg;
  }
}

// Only the start of the message is compared, so the test does not fix which of the three nodes is
// named. No target has a command, hence no script and "No changes." beside the failing status.
TEST(MakeMessages, ACycleEndsInTheRecursionMessage) {
  TempDir dir;
  auto r = run_make(dir, {{"makefile", -1, "a : b\nb : c\nc : a\n"}}, {"-n"});
  EXPECT_EQ(r.err.rfind("MAKEFILE error, recursive dependency: \"", 0), 0u);
  EXPECT_EQ(r.out, "No changes.\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST(MakeMessages, AChainOfThreeHundredTargetsGivesNoStackMessage) {
  TempDir dir;
  std::string chain;
  // The first rule is "t0 : t1" and the last "t299 : t300". The file t300 ends the chain; without
  // it there would be a missing dependency at the foot.
  for (int i = 0; i < 300; ++i) chain += "t" + std::to_string(i) + " : t" + std::to_string(i + 1) + "\n\tstep\n";
  auto r = run_make(dir, {{"makefile", -1, chain}, {"t300", 1}}, {"-n"});
  EXPECT_EQ(r.err, "");
  // "step" with its CR LF is 6 bytes and "delbat make$$$$.bat" with its own is 21, so 1821 in all.
  EXPECT_EQ(r.out.size(), 300 * 6 + 21u);  // 300 steps and the delbat line
}

// The walk keeps its own stack: how deep it goes depends on the makefile,
// never on the process's stack.  A chain is walked to its end however deep;
// only a cycle is recursive.
TEST(MakeMessages, TheStackLimitChangesNothing) {
  SKIP_ON_WINDOWS("a stack limit (ulimit -s) through /bin/sh");
  // The long makefiles are left empty in the table and filled in by the loops below, which address
  // them by index: keep the order of the rows.
  struct StackCase {
    const char* what;
    std::string makefile;
    std::string out, err;
    int exit_code = 0;
  } cases[] = {
      {"three targets", "all : a b\n\tall\na :\n\ta\nb : a\n\tb\n", "a\r\nb\r\nall\r\ndelbat make$$$$.bat\r\n", ""},
      {"a chain of 20,000 targets", "", "", ""},
      {"a cycle at the foot of a chain deeper than the walk goes round a cycle", "", "No changes.\n",
       "MAKEFILE error, recursive dependency: \"C5999\"\n", 1},
  };
  for (int i = 0; i < 20000; ++i) cases[1].makefile += "c" + std::to_string(i) + " : c" + std::to_string(i + 1) + "\n\tstep " + std::to_string(i) + "\n";
  cases[1].makefile += "c20000 :\n\tstep 20000\n";
  // A target's command is written after those of its dependencies, so the script counts down from
  // step 20000 at the foot to step 0 at the top.
  for (int i = 20000; i >= 0; --i) cases[1].out += "step " + std::to_string(i) + "\r\n";
  cases[1].out += "delbat make$$$$.bat\r\n";
  for (int i = 0; i < 6000; ++i) cases[2].makefile += "c" + std::to_string(i) + " : c" + std::to_string(i + 1) + "\n";
  // The loop ended with "c5999 : c6000", so this line closes a cycle of two nodes. Going down from
  // c0, c5999 is the first to be met again, and the message names it.
  cases[2].makefile += "c6000 : c5999\n";
  for (const StackCase& c : cases) {
    TempDir dir;
    testing_support::write_file(dir / "makefile", c.makefile);
    for (const char* limit : {"256", "1024", "8192", "unlimited"}) {
      // The program starts only if the shell accepts the limit, and exec puts it in the shell's
      // place, so the status is its own.
      auto r = testing_support::run_program(
          "/bin/sh", {"-c", std::string("ulimit -s ") + limit + " && exec " + DOSMAKE_BINARY + " -n"}, dir.path());
      // EXPECT_EQ would print both scripts on failure, over 20,000 lines each for the long chain;
      // this shows the first 200 characters.
      EXPECT_TRUE(r.out == c.out) << c.what << ", ulimit -s " << limit << ": " << r.out.substr(0, 200);
      EXPECT_EQ(r.err, c.err) << c.what << ", ulimit -s " << limit;
      EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ", ulimit -s " << limit;
    }
  }
}

TEST(MakeMessages, OutOfMemoryEndsTheRunWithStatusOne) {
  SKIP_ON_WINDOWS("an address-space limit (ulimit -v) through /bin/sh");
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  TempDir dir;
  std::string makefile;
  for (int line = 0; line < 8000; ++line) {
    makefile += "t" + std::to_string(line) + " :";
    for (int word = 0; word < 60; ++word) makefile += " n" + std::to_string(line * 60 + word);
    makefile += "\n";
  }
  testing_support::write_file(dir / "makefile", makefile);
  // The limit counts kilobytes. Shared among 480,000 names, 40000 KB is about 85 bytes each,
  // before the program itself has taken its part.
  auto r = testing_support::run_program(
      "/bin/sh", {"-c", std::string("ulimit -v 40000 && exec ") + DOSMAKE_BINARY + " -n"}, dir.path());
  EXPECT_EQ(r.err, "Can't alloc -- out of memory (aborting!)\n");
  EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
