// make with dependencies that are members of ARC archives: archives made by
// the real archiver (fixtures/arc, with the script that made them) and
// archives built byte by byte here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/arc_bytes.h"
#include "tests/support/test_support.h"

namespace {

using make_e2e::File;
using make_e2e::run_make;
using make_e2e::stamp;
using testing_support::arc_header;
using testing_support::arc_member;
using testing_support::pack_date;
using testing_support::pack_clock;
using testing_support::kArcEnd;
using testing_support::listed;
using testing_support::TempDir;

std::string fixture(const std::string& name) {
  std::string bytes = testing_support::read_file(std::string(ARC_FIXTURES_DIR) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// The member dates that make_fixtures.sh gave the files, as the archiver
// stored them: the local time (the script runs with TZ=UTC), seconds halved
// and any remainder dropped.
const std::string kParse = listed(pack_date(1991, 3, 15), pack_clock(10, 21, 34));  // set to 10:21:35
const std::string kLexer = listed(pack_date(1988, 7, 4), pack_clock(8, 0, 0));
const std::string kVersion = "(36062, 38309)";  // 2050-06-30 18:45:10: a date word above 32767
const std::string kMain = listed(pack_date(2003, 2, 28), pack_clock(12, 34, 56));
const std::string kUtil = listed(pack_date(1999, 12, 31), pack_clock(23, 59, 58));  // set to 23:59:59

TEST(MakeArc, MemberDatesAsTheArchiverStoredThem) {
  TempDir dir;
  auto r = run_make(dir,
                    {{"makefile", -1,
                      "old : TOOLS.ARC\\PARSE.C TOOLS.ARC\\LEXER.H lower.arc\\main.c LOWER.ARC\\UTIL.H\n"
                      "\tbuild old\n"
                      "new : tools.arc\\version.txt\n"
                      "\tbuild new\n"},
                     {"old", 1},
                     {"new", 1},
                     {"TOOLS.ARC", 2, fixture("TOOLS.ARC")},
                     {"lower.arc", 2, fixture("lower.arc")}},
                    {"-d", "-n", "old", "new"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "build new\r\ndelbat make$$$$.bat\r\n"
                   "TOOLS.ARC\\VERSION.TXT " + kVersion + "\n\n"
                   "NEW (root) (rebuilt) " + stamp(1) + "\nbuild new\n\tTOOLS.ARC\\VERSION.TXT\n\n"
                   "LOWER.ARC\\UTIL.H " + kUtil + "\n\n"
                   "LOWER.ARC\\MAIN.C " + kMain + "\n\n"
                   "TOOLS.ARC\\LEXER.H " + kLexer + "\n\n"
                   "TOOLS.ARC\\PARSE.C " + kParse + "\n\n"
                   "OLD (root) " + stamp(1) + "\nbuild old\n\tLOWER.ARC\\UTIL.H\n\tLOWER.ARC\\MAIN.C\n"
                   "\tTOOLS.ARC\\LEXER.H\n\tTOOLS.ARC\\PARSE.C\n\n");
  EXPECT_EQ(r.exit_code, 0);
}

const std::uint16_t D1 = pack_date(1991, 3, 15), T1 = pack_clock(10, 21, 34);
const std::uint16_t D2 = pack_date(2021, 6, 1), T2 = pack_clock(9, 30, 0);  // newer than the targets
const std::string kTwoMembers = arc_member("X", D1, T1) + arc_member("Y", D2, T2, "") + kArcEnd;

struct Case {
  const char* what;
  std::vector<File> files;  // besides the makefile
  std::string makefile;
  std::string out;  // of make -d
  std::string err;
};

// What make -d prints after the lookups for a target T of minute 1 with
// the one dependency `dep`.
// A dependency that no source answers was tried as a library reference too,
// which -d traces.
std::string listing(const std::string& dep, const std::string& dep_stamp, bool rebuilt = false) {
  return (dep_stamp == "(0, 0)" ? make_e2e::not_a_library(dep) : "") + (rebuilt ? "" : "No changes.\n") + dep + " " +
         dep_stamp + "\n\nT (root) " + (rebuilt ? "(rebuilt) " : "") + stamp(1) + "\nbuild\n\t" + dep + "\n\n";
}

std::vector<Case> cases() {
  const std::string old_style = arc_member("P", D1, T1, "abc", 1) + arc_member("Q", D1, T1, "", 1) +
                                arc_member("X", D1, T1, "crunched", 8) + arc_member("R", D1, T1, "zz", 1) +
                                arc_member("Y", D2, T2) + kArcEnd;
  return {
      {"backslash at position 5", {{"A.ARC", 1, kTwoMembers}}, "t : A.ARC\\X\n", listing("A.ARC\\X", listed(D1, T1)),
       ""},
      {"past method-1 headers", {{"OLD.ARC", 1, old_style}}, "t : OLD.ARC\\Y\n",
       listing("OLD.ARC\\Y", listed(D2, T2), true), ""},
      {"a directory before the archive", {{"dir/a.arc", 1, kTwoMembers}}, "t : DIR\\A.ARC\\Y\n",
       listing("DIR\\A.ARC\\Y", listed(D2, T2), true), ""},
      {"backslash at position 4: no archive is opened", {{".ARC", 1, kTwoMembers}}, "t : .ARC\\X\n",
       listing(".ARC\\X", "(0, 0)"), "Can't get date for file '.ARC\\X'\n"},
      {"backslash at position 3", {{"SRC.ARC", 1, kTwoMembers}}, "t : SRC\\MAIN.C\n",
       listing("SRC\\MAIN.C", "(0, 0)"), "Can't get date for file 'SRC\\MAIN.C'\n"},
      {"a path that does not end in .ARC", {{"tools/sub", 1, kTwoMembers}}, "t : TOOLS\\SUB\\X\n",
       listing("TOOLS\\SUB\\X", "(0, 0)"), "Can't get date for file 'TOOLS\\SUB\\X'\n"},
      {"an absent member", {{"A.ARC", 1, kTwoMembers}}, "t : A.ARC\\Z\n",
       listing("A.ARC\\Z", "(0, 0)"), "Can't get date for file 'A.ARC\\Z'\n"},
      {"a missing archive", {}, "t : NONE.ARC\\X\n",
       "could not open NONE.ARC\n" + listing("NONE.ARC\\X", "(0, 0)"),
       "Can't get date for file 'NONE.ARC\\X'\n"},
      {"a missing archive as a target: no date is due", {}, "NONE.ARC\\X : t\n\tbuild\n",
       "could not open NONE.ARC\n" + make_e2e::not_a_library("NONE.ARC\\X") + "T " + stamp(1) +
           "\n\nNONE.ARC\\X (root) (rebuilt) (0, 0)\nbuild\n\tT\n\n",
       ""},
      {"an archive cut at a header boundary", {{"CUT.ARC", 1, kTwoMembers.substr(0, kTwoMembers.size() - 2)}},
       "t : CUT.ARC\\Z\n", "error reading CUT.ARC\n" + listing("CUT.ARC\\Z", "(0, 0)"),
       "Can't get date for file 'CUT.ARC\\Z'\n"},
      {"a file that is no archive", {{"BAD.ARC", 1, "int main;\n"}}, "t : BAD.ARC\\X\n",
       "bad archive file, BAD.ARC\n" + listing("BAD.ARC\\X", "(0, 0)"),
       "Can't get date for file 'BAD.ARC\\X'\n"},
      {"a stored size past the end",
       {{"A.ARC", 1, arc_header("X", 2, 5000, D1, T1) + "data" + arc_member("Y", D2, T2) + kArcEnd}},
       "t : A.ARC\\Y\n", "error reading A.ARC\n" + listing("A.ARC\\Y", "(0, 0)"),
       "Can't get date for file 'A.ARC\\Y'\n"},
      {"a stored size of minus 29", {{"A.ARC", 1, arc_header("X", 2, 0xFFFFFFE3, D1, T1) + kArcEnd}},
       "t : A.ARC\\Y\n", "error reading A.ARC\n" + listing("A.ARC\\Y", "(0, 0)"),
       "Can't get date for file 'A.ARC\\Y'\n"},
      {"a slash before the member and in the path", {{"lib/tools.arc", 1, kTwoMembers}}, "t : lib/tools.arc/X\n",
       listing("LIB/TOOLS.ARC/X", listed(D1, T1)), ""},
      {"slashes and backslashes mixed", {{"lib/tools.arc", 1, kTwoMembers}}, "t : lib\\tools.arc/Y\n",
       listing("LIB\\TOOLS.ARC/Y", listed(D2, T2), true), ""},
      // A\ARC\X names both the file X in the directory a.arc and the member X
      // of the archive A.ARC: the file's own stamp wins.
      {"a file of the archive form", {{"A.ARC", 1, kTwoMembers}, {"a.arc/x", 7}}, "t : A.ARC\\X\n",
       listing("A.ARC\\X", stamp(7), true), ""},
  };
}

// An archive that is a pipe (or a device) is not read: it could not be
// opened, as a missing one could not, and the run never waits for a writer.
TEST(MakeArc, AnArchiveThatIsNoRegularFileCouldNotBeOpened) {
  SKIP_ON_WINDOWS("named pipes");
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "P.ARC").c_str(), 0644), 0);
  auto r = run_make(dir, {{"makefile", -1, "t : P.ARC\\X\n\tbuild\n"}, {"t", 1}}, {"-d"});
  EXPECT_EQ(r.out, "could not open P.ARC\n" + listing("P.ARC\\X", "(0, 0)"));
  EXPECT_EQ(r.err, "Can't get date for file 'P.ARC\\X'\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(MakeArc, OneMemberEach) {
  for (const Case& c : cases()) {
    // The archive A.ARC and the directory a.arc cannot both be there on Windows.
    if (testing_support::on_windows() && c.what == std::string("a file of the archive form")) continue;
    TempDir dir;
    std::vector<File> files = c.files;
    files.push_back({"makefile", -1, c.makefile + (c.makefile.find("build") == std::string::npos ? "\tbuild\n" : "")});
    files.push_back({"t", 1});
    auto r = run_make(dir, files, {"-d"});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.exit_code, 0) << c.what;
  }
}

// Two members of one archive, and one failing member named twice: each
// node is looked up once, the archive read afresh for each.
TEST(MakeArc, SeveralMembersInOneRun) {
  TempDir dir;
  auto r = run_make(dir,
                    {{"makefile", -1, "all : t u\nt : A.ARC\\X A.ARC\\Y\n\tbuild t\nu : A.ARC\\Y B.ARC\\X\n\tbuild u\n"
                                      "v : B.ARC\\X\n"},
                     {"t", 1},
                     {"u", 30000000},
                     {"A.ARC", 1, kTwoMembers},
                     {"B.ARC", 1, "\x1a"}},
                    {"-n", "all", "v"});
  EXPECT_EQ(r.out, "error reading B.ARC\nbuild t\r\ndelbat make$$$$.bat\r\n");
  EXPECT_EQ(r.err, "");
}

// Archives of random bytes, and random headers with lying sizes, names
// and methods, cut anywhere: make ends in time, and says nothing but the
// archive lookup's own messages.
std::string random_archive(std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255), small(0, 5), percent(0, 99);
  std::string a;
  if (percent(rng) < 30) {
    int size = small(rng) * 40;
    if (percent(rng) < 50) a += '\x1a';
    while (static_cast<int>(a.size()) < size) a += static_cast<char>(byte(rng));
    return a;
  }
  const char* names[] = {"X", "Y", "x", "ABCDEFGHIJKLM", "Z\xff"};
  const unsigned char methods[] = {0, 1, 2, 8, 9, 255};
  for (int i = small(rng); i >= 0; --i) {
    std::string data(small(rng) * 7, static_cast<char>(byte(rng)));
    std::uint32_t sizes[] = {static_cast<std::uint32_t>(data.size()), 0xFFFFFFE3, 0xFFFFFFE7, 0xFFFFFFFF,
                             static_cast<std::uint32_t>(byte(rng) << 24 | byte(rng)), 3};
    a += arc_header(names[small(rng) % 5], methods[small(rng)], sizes[percent(rng) < 60 ? 0 : small(rng)],
                    static_cast<std::uint16_t>(byte(rng) << 8 | byte(rng)), 0) +
         data;
  }
  if (percent(rng) < 50) a += kArcEnd;
  if (percent(rng) < 40) a.resize(std::uniform_int_distribution<std::size_t>(0, a.size())(rng));
  return a;
}

TEST(MakeArcRobustness, RandomArchives) {
  std::mt19937 rng(19910315);
  const std::string makefile = "t : R.ARC\\X R.ARC\\Y R.ARC\\ABCDEFGHIJKLM R.ARC\\Z R.ARC\\Z\xff\n\tbuild\n";
  for (int i = 0; i < 60; ++i) {
    TempDir dir;
    std::string archive = random_archive(rng);
    auto r = run_make(dir, {{"makefile", -1, makefile}, {"t", 1}, {"R.ARC", 1, archive}}, {"-n"}, {});
    EXPECT_EQ(r.exit_code, 0) << "archive " << i;
    EXPECT_EQ(r.err, "") << "archive " << i;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line == "error reading R.ARC" || line == "bad archive file, R.ARC" || line == "No changes." ||
                  line == "build\r" || line == "delbat make$$$$.bat\r")
          << "archive " << i << ": " << line;
  }
}

}  // namespace
