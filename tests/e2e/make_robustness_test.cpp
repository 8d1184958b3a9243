// make on input that is broken, huge or hostile: it must finish, without a
// crash.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::run_program;
using testing_support::TempDir;
using testing_support::write_file;

// A run that ended by itself, with an exit status of make's own.
void expect_clean_end(const testing_support::RunResult& r, const std::string& what) {
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << what << ": exit " << r.exit_code << "\n" << r.err.substr(0, 300);
}

// Random bytes, weighted towards the ones the reader gives meaning to.
std::string random_makefile(std::mt19937& rng, std::size_t size) {
  static const char kSpecial[] = "#()!`\n\r\t :=\x1a\\.[]@~*%AbcZ";
  std::string text;
  std::uniform_int_distribution<int> kind(0, 9), any(0, 255), special(0, sizeof kSpecial - 2);
  while (text.size() < size) text += kind(rng) < 6 ? kSpecial[special(rng)] : static_cast<char>(any(rng));
  return text;
}

TEST(MakeRobustness, RandomMakefiles) {
  std::mt19937 rng(20261213);
  for (int i = 0; i < 60; ++i) {
    TempDir dir;
    write_file(dir / "makefile", random_makefile(rng, 200 + 100 * i));
    for (const char* flags : {"-n", "-d", "-a"}) {
      auto r = run_program(DOSMAKE_BINARY, {flags, "-d"}, dir.path(), {}, {}, 30);
      expect_clean_end(r, "random makefile " + std::to_string(i) + " " + flags);
    }
  }
}

TEST(MakeRobustness, NulBytesInsideLines) {
  TempDir dir;
  write_file(dir / "makefile", std::string("t : a\0b c\n\tbuild\0 hidden\nu\0v : w\n", 34));
  auto r = run_program(DOSMAKE_BINARY, {"-n", "-d", "-a"}, dir.path());
  expect_clean_end(r, "NUL bytes");
  // The text after a NUL is gone up to the end of its line: "u" is left
  // of the last line, a dependency of T.
  const std::string traces = make_e2e::not_a_library("T") + make_e2e::not_a_library("U") + make_e2e::not_a_library("A");
  EXPECT_EQ(r.out.substr(0, traces.size() + 28), traces + "build\r\ndelbat make$$$$.bat\r\n");
  EXPECT_NE(r.out.find("T (root) (rebuilt) (0, 0)\nbuild\n\tU\n\tA\n\n"), std::string::npos);
}

TEST(MakeRobustness, ALineOfAHundredThousandCharacters) {
  TempDir dir;
  std::string line = "t : ";
  for (int i = 0; line.size() < 100000; ++i) line += "f" + std::to_string(i) + " #(M) ";
  write_file(dir / "makefile", "M = x\n" + line + "\n\tbuild\n");
  auto r = run_program(DOSMAKE_BINARY, {"-n"}, dir.path());
  expect_clean_end(r, "long line");
  EXPECT_EQ(r.out, "No changes.\n");
}

TEST(MakeRobustness, ATenMegabyteMakefileOfAHundredThousandTargets) {
  TempDir dir;
  std::string makefile = "CC = cc -c -O2 -Wall -Wextra\nall : prog\nprog :";
  for (int i = 0; i < 100000; ++i) makefile += " o" + std::to_string(i) + ".obj";
  makefile += "\n\tlink\n";
  // The long "prog" line is read in 511-character parts; give prog its
  // objects again through dependency lines of reasonable length.
  for (int i = 0; i < 100000; i += 20) {
    makefile += "o" + std::to_string(i) + ".obj";
    for (int j = i + 1; j < i + 20; ++j) makefile += " o" + std::to_string(j) + ".obj";
    makefile += "\n";
  }
  for (int i = 0; i < 100000; ++i) {
    std::string n = std::to_string(i);
    makefile += "o" + n + ".obj : src\\s" + n + ".c inc\\common.h inc\\h" + std::to_string(i % 97) +
                ".h\n\t#(CC) src\\s" + n + ".c -o o" + n + ".obj ! compile " + n + "\n";
  }
  ASSERT_GT(makefile.size(), 10'000'000u);
  write_file(dir / "makefile", makefile);
  write_file(dir / "inc/common.h", "");
  // How fast such a run goes is measured by bench/make_vs_gnu.sh; the limit
  // here only ends a run that hangs.
  auto r = run_program(DOSMAKE_BINARY, {"-n"}, dir.path(), {}, {}, 120);
  expect_clean_end(r, "10 MB makefile");
  EXPECT_EQ(r.err, "Macro expansion limit exceeded: truncation occurred\n");
  // Every object depends on the existing common.h, so each is rebuilt.
  EXPECT_NE(r.out.find("cc -c -O2 -Wall -Wextra src\\s99999.c -o o99999.obj \r\n"), std::string::npos);
}

}  // namespace
