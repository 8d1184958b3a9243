// make and versions inside KOVA libraries: a dependency LIBNAME[BRANCHSPEC]
// takes the date stamp of one version, named by a version number, a file
// list or a snapshot.  Every run is make -d, whose traces and listing go to
// standard output and whose library messages go to standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/library_bytes.h"
#include "tests/support/test_support.h"

namespace {

using library_bytes::library;
using library_bytes::Piece;
using library_bytes::raw;
using library_bytes::rec;
using make_e2e::File;
using make_e2e::run_make;
using make_e2e::stamp;
using testing_support::TempDir;

// FOO.C: versions 1, 2 (implicit), 3 (escaped), 2.1 and 4 (implicit), with a
// delimiter settings record and I, J and K blocks whose contents look like
// versions 7, 8 and 9 and must be skipped.
std::string foo_library(bool counted) {
  // The argument changes nothing but the header, .V or .Vc. The two unnumbered xV records take the
  // next trunk number: 2 after 1, and 4 after 3, although 2.1 stands between. The count in each
  // block must match its contents: K 2 covers two LF chunks, I 1 one CR LF line, and J 1 one chunk
  // whose first byte, 9, is the length of "xV,,7 J" with its CR LF. With a wrong count the decoys
  // would no longer be skipped, and * would not give 4.
  return library({
      rec(std::string(counted ? ".Vc" : ".V") + ",foo.c,1 KOVA 22-Jan-89,17:11:16 first"),
      rec("xV KOVA 23-Jan-89/09:30:10`by someone"),  // the date ends two characters before the back-quote
      rec("xB\x01\x14\n"),                           // chunks of 1 to 19 bytes, ended by a LF
      rec("xK 2"),
      raw("xV,,9 A\nxV,,9 B\n"),
      rec("xI 1"),
      raw("xV,,8 KOVA 1-Jan-99\r\n"),
      rec("xJ 1"),
      raw("\x09xV,,7 J\r\n"),
      rec("x.V,,3 KOVA 24-Jan-89,10:00"),
      rec("xQ a record without data"),
      rec("xV,,2.1 KOVA 25-Jan-89,11:00:00"),
      rec("xV KOVA 6-Feb-89/12:00:00"),
  });
}

// The stamps of FOO.C's versions, as make -d lists them and as the trace
// shows them.
struct Stamp {
  // Date and time are packed as MS-DOS does it: year since 1980 shifted left 9, month shifted left
  // 5, plus day; hour shifted left 11, minute shifted left 5, plus half the seconds. The listing
  // prints these two numbers, the kovadate trace prints the text, so all three members must
  // describe the same moment.
  unsigned date;
  unsigned time;
  const char* text;
};
// 22 January 1989 is 9 * 512 + 1 * 32 + 22 = 4662, and 17:11:16 is 17 * 2048 + 11 * 32 + 8 =
// 35176.
const Stamp kV1{4662, 35176, "1/22/89,17:11:16"};
// The record says 09:30:10, but the two characters before the back-quote are not part of the date,
// so the seconds are lost and the time is 9 * 2048 + 30 * 32 = 19392.
const Stamp kV2{4663, 19392, "1/23/89,9:30:00"};
const Stamp kV3{4664, 20480, "1/24/89,10:00:00"};
const Stamp kV21{4665, 22528, "1/25/89,11:00:00"};
const Stamp kV4{4678, 24576, "2/6/89,12:00:00"};
// The stamp of a lookup that found no usable date. Zero in every bit reads as month 0, day 0 of
// 1980, the year the format counts from.
const Stamp kNone{0, 0, "0/0/80,0:00:00"};

// make -d on a makefile whose target T (an old file) depends on `dep` only.
testing_support::RunResult run_dep(const TempDir& dir, std::vector<File> files, const std::string& dep) {
  // The list is taken by value, so a caller's files stay as they were. T is given stamp 1, which
  // listing() repeats in its root line; change one and the other must follow.
  files.push_back({"makefile", -1, "t : " + dep + "\n\tbuild\n"});
  files.push_back({"T", 1});
  return run_make(dir, files, {"-d"});
}

// What make -d lists after the walk for the dependency `dep`.
std::string listing(const std::string& dep, const Stamp& s) {
  // This fits only a run in which T is up to date and has `dep` as its sole dependency. It also
  // holds after a failed lookup: a stamp of (0, 0) does not make T out of date, so the run still
  // says "No changes."
  return "No changes.\n" + dep + " (" + std::to_string(s.date) + ", " + std::to_string(s.time) + ")\n\nT (root) " +
         stamp(1) + "\nbuild\n\t" + dep + "\n\n";
}

// `name` is the whole dependency in capitals, brackets included, and `result` is 0 for success or
// a negative code for the kind of failure.
std::string kovadate_trace(const std::string& name, int result, const Stamp& s) {
  return " kovadate(" + name + ") = " + std::to_string(result) + ", with date/time = " + s.text + "\n";
}

// Only ASCII letters change, whatever the locale; slashes, brackets and digits pass through.
std::string text_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The traces of a branch spec that is a version text.
std::string version_trace(const std::string& spec, const std::string& library) {
  // The outcome is (1) even for a number that is refused later: "1.*.3" and "65537" get this same
  // trace, and their refusal shows only in the -7 of the kovadate trace. A spec that names a list
  // returns (3) instead.
  return "[0]determine_ver_num(\"" + spec + "\", \"" + library + "\", )\n[0]determine_ver_num returns (1)\n";
}

// One branch spec tried on FOO.C. The codes used are 0 for a version found, -2 for one that is not
// there and -7 for an illegal number; with a negative code the stamp is kNone and the message is
// not empty.
struct Choice {
  const char* spec;
  int result;
  Stamp stamp;
  std::string message;
};

TEST(MakeLibrary, ChoosingAVersionInBothEncodings) {
  // On the trunk, * is 4 and *-1 is 3. On the branch from 2, 2.* is 2.1, and one step back from
  // that reaches the base, 2. The oversized numbers are picked to hit something if they were cut
  // to 16 bits: 65537 would become 1, 65538 would become 2 and 2.65537 would become 2.1, all of
  // them present in the library, so a wrong success would show.
  const Choice choices[] = {
      {"1", 0, kV1, ""},
      {"2", 0, kV2, ""},
      {"3", 0, kV3, ""},
      {"2.1", 0, kV21, ""},
      {"4", 0, kV4, ""},
      {"*", 0, kV4, ""},
      {"*-1", 0, kV3, ""},
      {"2.*", 0, kV21, ""},
      {"2.*-1", 0, kV2, ""},
      {"3.*", 0, kV3, ""},  // a branch without versions: its base version
      {"5", -2, kNone, "Version 5 not found in FOO.C (last ancestor found is 4)\n"},
      {"2.2", -2, kNone, "Version 2.2 not found in FOO.C (last ancestor found is 2.1)\n"},
      {"1.*.3", -7, kNone, "Illegal version number: \"1.*.3\"\n"},
      // Beyond what 16 bits hold: refused, never taken as its low 16 bits.
      {"32769", -7, kNone, "Illegal version number: \"32769\"\n"},
      {"65537", -7, kNone, "Illegal version number: \"65537\"\n"},
      {"65538", -7, kNone, "Illegal version number: \"65538\"\n"},
      {"2.65537", -7, kNone, "Illegal version number: \"2.65537\"\n"},
  };
  // Both encodings must give the same output to the byte, so one table of expectations serves .V
  // and .Vc.
  for (bool counted : {false, true}) {
    for (const Choice& c : choices) {
      TempDir dir;
      std::string dep = std::string("foo.c[") + c.spec + "]";
      auto r = run_dep(dir, {{"foo.c", -1, foo_library(counted)}}, dep);
      std::string name = "FOO.C[" + std::string(c.spec) + "]";
      EXPECT_EQ(r.out, version_trace(c.spec, "FOO.C") + kovadate_trace(name, c.result, c.stamp) + listing(name, c.stamp))
          << c.spec << (counted ? " counted" : " text");
      EXPECT_EQ(r.err, c.message) << c.spec;
      // A failed lookup is reported but does not fail the run: the exit code is 0 for the negative
      // results too.
      EXPECT_EQ(r.exit_code, 0);
    }
  }
}

TEST(MakeLibrary, ANewerVersionMakesTheTargetOutOfDate) {
  TempDir dir;
  // The years have four digits here, and 2079 still fits the seven-bit year field, as 99. Such a
  // stamp is later than T's, so * leads to a build.
  auto r = run_make(dir,
                    {{"makefile", -1, "t : foo.c[*]\n\tbuild\n"},
                     {"T", -1},
                     {"foo.c", -1, library({rec(".V,,1 K 1-Jan-2079,10:00"), rec("xV K 31-Dec-2079,23:59:58")})}},
                    {"-n"});
  // Without -d there are no traces and no listing, so the whole output is the script, in CR LF
  // lines and with its closing delbat line.
  EXPECT_EQ(r.out, "build\r\ndelbat make$$$$.bat\r\n");
  EXPECT_EQ(r.err, "");
}

// A library of its own for one case, and what the lookup of `spec` gives.
struct Case {
  const char* what;
  // A piece that holds a NUL byte needs a std::string with an explicit length, as the maximum
  // chunk length of 0 does with its 4 bytes; from a plain literal the string would end before the
  // NUL.
  std::vector<Piece> pieces;
  const char* spec;
  int result;
  Stamp stamp;
  // Format complaints of the walk go to standard output, and so have to be matched between the
  // version trace and the kovadate trace; `message` is what goes to standard error.
  std::string before_trace;  // standard output during the walk, before the kovadate trace
  std::string message;
};

TEST(MakeLibrary, LibrariesThatAreOutOfOrderEmptyCutShortOrMalformed) {
  // (10 << 9) | (1 << 5) | 2 is 5154, 2 January 1990. The records carry no time of day, which
  // gives time 0.
  const Stamp v2{(10 << 9) | (1 << 5) | 2, 0, "1/2/90,0:00:00"};
  // The first record settles the encoding for the whole library, so a case picks text or counted
  // chunks by starting with v1 or v1_counted.
  const Piece v1 = rec(".V,,1 K 1-Jan-90");
  const Piece v1_counted = rec(".Vc,,1 K 1-Jan-90");
  const std::string format_error = " File format error\n\n";
  // How far the walk goes decides what it notices. With an empty last line, * reads to the end and
  // gives -4, while 2 stops at its version and gives 0. A block cut short by the end of the file
  // is no failure: * still yields 2, the last version before it. A date that cannot be read, such
  // as JAN in capitals or the year 79, gives result 0 with an empty stamp, whereas a missing date
  // gives -2.
  const Case cases[] = {
      {"a version out of order", {v1, rec("xV,,2 K 2-Jan-90"), rec("xV,,4 K 4-Jan-90")}, "3", -4, kNone,
       "ERR: ver order, i=0\n", "KOVA library format error (2), file \"LIB.C\"\n"},
      {"an empty last line", {v1, rec("xV,,2 K 2-Jan-90"), rec("")}, "*", -4, kNone, "",
       "KOVA library format error (1), file \"LIB.C\"\n"},
      {"an empty last line after the version", {v1, rec("xV,,2 K 2-Jan-90"), rec("")}, "2", 0, v2, "", ""},
      {"ends inside an I block", {v1, rec("xV,,2 K 2-Jan-90"), rec("xI 3"), raw("xV,,3 K 3-Jan-90\r\n")}, "*", 0, v2,
       "", ""},
      {"ends inside a J block", {v1_counted, rec("xV,,2 K 2-Jan-90"), rec("xJ 2"), raw("\x10xV,,3")}, "*", 0, v2,
       format_error + "File format error\n\n", ""},
      {"ends inside a K block", {v1, rec("xV,,2 K 2-Jan-90"), rec("xK 9"), raw("xV,,3 K 3-Jan-90\r\n")}, "*", 0, v2,
       "", ""},
      {"delimiter settings of one byte", {v1, rec("xV,,2 K 2-Jan-90"), rec("xBa"), rec("xV,,3 K 3-Jan-90")},
       "*", -4, kNone, format_error, "KOVA library format error (1), file \"LIB.C\"\n"},
      {"a maximum chunk length of 0",
       {v1_counted, rec("xV,,2 K 2-Jan-90"), rec(std::string("xB\x01\x00", 4)), rec("xK 1"), rec("xV,,3 K 3-Jan-90")},
       "*", -4, kNone, format_error, "KOVA library format error (1), file \"LIB.C\"\n"},
      {"a version without a date stamp", {v1, rec("xV,,2 K")}, "2", -2, kNone, "",
       "Version 2 in LIB.C has no date-stamp\n"},
      {"a date stamp in capitals", {v1, rec("xV,,2 K 2-JAN-90")}, "2", 0, kNone, "", ""},
      {"the year 79", {v1, rec("xV,,2 K 2-Jan-79")}, "2", 0, kNone, "", ""},
      {"not a library", {rec("hello, world")}, "1", -4, kNone, "", "File LIB.C is not a KOVA library\n"},
      {"shorter than 5 bytes", {rec(".V")}, "1", -4, kNone, "", "File LIB.C is not a KOVA library\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string name = "LIB.C[" + std::string(c.spec) + "]";
    // The file is written as lib.c and asked for as LIB.C, so each case also relies on file names
    // being matched without regard to case.
    auto r = run_dep(dir, {{"lib.c", -1, library(c.pieces)}}, name);
    EXPECT_EQ(r.out, version_trace(c.spec, "LIB.C") + c.before_trace + kovadate_trace(name, c.result, c.stamp) +
                         listing(name, c.stamp))
        << c.what;
    EXPECT_EQ(r.err, c.message) << c.what;
  }
}

TEST(MakeLibrary, MissingLibrariesAndNamesOfAnotherForm) {
  TempDir dir;
  // Blanks split dependencies even inside brackets, so "foo.c[1 foo.c]" is two words, FOO.C[1 and
  // FOO.C]. Neither has the complete form of a library version, and both give -1.
  auto r = run_dep(dir, {{"foo.c", -1, foo_library(false)}}, "none.c[@none.lst] foo.c[1 foo.c]");
  // Traces, listing and messages come in the reverse of the makefile's order. NONE.C gives -3, the
  // code for the library, although its list is missing too: the library is looked for first, and
  // no determine_ver_num trace appears.
  EXPECT_EQ(r.out, kovadate_trace("FOO.C]", -1, kNone) + kovadate_trace("FOO.C[1", -1, kNone) +
                       kovadate_trace("NONE.C[@NONE.LST]", -3, kNone) +
                       "No changes.\nFOO.C] (0, 0)\n\nFOO.C[1 (0, 0)\n\nNONE.C[@NONE.LST] (0, 0)\n\nT (root) " + stamp(1) +
                       "\nbuild\n\tFOO.C]\n\tFOO.C[1\n\tNONE.C[@NONE.LST]\n\n");
  EXPECT_EQ(r.err, "Can't get date for file 'FOO.C]'\nCan't get date for file 'FOO.C[1'\n"
                   "KOVA library file not found: \"NONE.C\"\n");
}

// '/' separates directories wherever '\\' does: in the library's own path
// and in the names a file list matches.
TEST(MakeLibrary, SlashesSeparateAsBackslashesDo) {
  for (const char* dep : {"src/foo.c[@rel.lst]", "src\\foo.c[@rel.lst]", "src/foo.c[2.1]", "SRC/FOO.C[@LISTS/REL.LST]"}) {
    TempDir dir;
    // Two copies of the list exist, one beside the makefile and one in lists, because the last
    // spelling names LISTS/REL.LST. The list says only FOO.C, so it must match the library without
    // its src directory.
    auto r = run_dep(dir, {{"src/foo.c", -1, foo_library(false)}, {"rel.lst", -1, "FOO.C 2.1\r\n"},
                           {"lists/rel.lst", -1, "FOO.C 2.1\r\n"}}, dep);
    // The slash stays as the makefile wrote it; only letters are folded in the name that is traced
    // and listed.
    std::string name = text_upper(dep);
    // A search instead of a full comparison, because the lines before the kovadate trace differ
    // between the list specs and the plain 2.1.
    EXPECT_NE(r.out.find(kovadate_trace(name, 0, kV21) + listing(name, kV21)), std::string::npos) << dep << "\n" << r.out;
    EXPECT_EQ(r.err, "") << dep;
  }
}

// A library or a file list that is a pipe or a device is not read: it is
// not found, as a missing one is not, and the run never waits for a writer.
TEST(MakeLibrary, ALibraryOrListThatIsNoRegularFileIsNotThere) {
  SKIP_ON_WINDOWS("named pipes");
  struct PipeCase {
    const char* pipe;
    const char* dep;
    std::string err;
  } cases[] = {
      {"lib.c", "lib.c[1]", "KOVA library file not found: \"LIB.C\"\n"},
      {"rel.lst", "foo.c[@rel.lst]", "File list not found: \"REL.LST\"\n"},
  };
  // The first case puts the pipe in place of the library, the second in place of the list while
  // the library is an ordinary file. Opening a pipe for reading normally blocks until somebody
  // opens it for writing, so a lookup that tried it would hang here.
  for (const PipeCase& c : cases) {
    TempDir dir;
    // Mode 0644 lets the owner read the pipe, so the refusal has to come from the kind of file and
    // not from its permissions.
    ASSERT_EQ(mkfifo((dir / c.pipe).c_str(), 0644), 0);
    auto r = run_dep(dir, {{"foo.c", -1, foo_library(false)}}, c.dep);
    EXPECT_EQ(r.err, c.err) << c.dep;
    EXPECT_EQ(r.exit_code, 0) << c.dep;
  }
}

TEST(MakeLibrary, AFileOfTheLibrarysNameIsTakenAsAFile) {
  TempDir dir;
  auto r = run_dep(dir, {{"foo.c[1]", 0, "a file"}, {"foo.c", -1, foo_library(false)}}, "foo.c[1]");
  // The output starts at "No changes.", without a kovadate trace: a file with the literal name
  // foo.c[1] is found first and its own stamp is used, so the library is not consulted.
  EXPECT_EQ(r.out, "No changes.\nFOO.C[1] " + stamp(0) + "\n\nT (root) " + stamp(1) + "\nbuild\n\tFOO.C[1]\n\n");
}

TEST(MakeLibrary, ALibraryThatCannotBeOpened) {
  SKIP_ON_WINDOWS("a limit on open files (ulimit -n) through /bin/sh");
  // The open of the library is refused for want of descriptors (make has
  // standard input, output, error and the makefile open), while the
  // directory, searched by exact names, still shows the file.
  TempDir dir;
  testing_support::write_file(dir / "makefile", "t : foo.c[1]\n\tbuild\n");
  // The name is in capitals because it is to be found by its exact spelling once the directory can
  // no longer be read. T is not created, which is why its line below shows (0, 0) and listing()
  // cannot be used.
  testing_support::write_file(dir / "FOO.C", foo_library(false));
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers want descriptors of their own";
#endif
  // Descriptors the test inherited are closed first, so that make has the
  // same ones wherever the test runs.
  const char* script = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && ulimit -n 4 && exec \"$0\" -d";
  auto r = testing_support::run_program("/bin/sh", {"-c", script, DOSMAKE_BINARY}, dir.path());
  EXPECT_EQ(r.err, "KOVA library file could not be opened: \"FOO.C\"\n\n");
  // The code is -3, as for a missing library, but here determine_ver_num has already run: the file
  // was found, and only opening it failed.
  EXPECT_EQ(r.out, make_e2e::not_a_library("T") + version_trace("1", "FOO.C") + kovadate_trace("FOO.C[1]", -3, kNone) +
                       "No changes.\nFOO.C[1] (0, 0)\n\nT (root) (0, 0)\nbuild\n\tFOO.C[1]\n\n");
}

// Branch specs that name file lists and snapshots.
struct ListCase {
  const char* what;
  // Where Ctrl-Z comes before FOO.C the literal is split in two, since a hex escape takes in as
  // many hex digits as follow and would swallow the F.
  std::vector<File> lists;
  const char* spec;
  Stamp stamp;
  // The defaults describe a success, so a case that finds its version may end at the stamp. A
  // failure sets both members: -5 for a list that is missing, -6 for lists that yield no version.
  std::string message = "";
  int result = 0;
};

TEST(MakeLibrary, FileListsAndSnapshots) {
  // 6 + 248 characters make 254, the longest line here that is followed directly by its CR LF; the
  // next line must still be read as usual.
  const std::string line254 = "BAR.C " + std::string(248, 'x');
  // 6 + 249 = 255 characters fill one read, then come 7 for "FOO.C 4" and 38 blanks, 300 in all.
  // The rest is read as a line of its own, so version 4 is chosen from the middle of a line.
  const std::string line300 = "BAR.C " + std::string(249, 'x') + "FOO.C 4" + std::string(38, ' ');
  // For FOO.C a line scores by its extension: .C gets 3, .H and .CL get 2, .HL gets 1 and .BAK
  // gets 0. The best score wins and a tie goes to the later line, so FOO.H 2 followed by FOO.CL 4
  // gives 4. The base name must be equal, and a directory in the line spoils the match. In a
  // snapshot, a line of another form is reported only when no version was found: ECHO OFF passes
  // silently in the first snapshot and is the message in the second.
  const ListCase cases[] = {
      {"equal scores: the later line", {{"rel.lst", -1, "FOO.C 1\r\nFOO.H 2\r\nFOO.C 3\r\n"}}, "@REL.LST", kV3, ""},
      {"3 beats 2", {{"rel.lst", -1, "FOO.C 1\r\nFOO.H 2\r\n"}}, "@REL.LST", kV1, ""},
      {"2 and 2", {{"rel.lst", -1, "FOO.H 2\r\nFOO.CL 4\r\n"}}, "@REL.LST", kV4},
      {"1 beats 0", {{"rel.lst", -1, "FOO.HL 2\r\nFOO.BAK 1\r\n"}}, "@REL.LST", kV2, ""},
      {"case, tabs and blanks, comments", {{"rel.lst", -1, "! FOO.C 1\r\n  foo.c \t 2.*  \r\n"}}, "@REL.LST", kV21, ""},
      {"another base name", {{"rel.lst", -1, "FOOBAR.C 1\r\n"}}, "@REL.LST", kNone,
       "Version number for FOO.C not specified in REL.LST\n", -6},
      {"a line with a directory", {{"rel.lst", -1, "C:\\SRC\\FOO.C 1\r\n"}}, "@REL.LST", kNone,
       "Version number for FOO.C not specified in REL.LST\n", -6},
      {"a nested list", {{"rel.lst", -1, "@SUB.LST\r\n"}, {"sub.lst", -1, "FOO.C 2.1\r\n"}}, "@REL.LST", kV21, ""},
      {"a version that names a list", {{"rel.lst", -1, "FOO.C @OLD.LST\r\n"}, {"old.lst", -1, "FOO.C *-1\r\n"}},
       "@REL.LST", kV3, ""},
      {"a list in a directory", {{"lists/rel.lst", -1, "FOO.C 2\r\n"}}, "@LISTS\\REL.LST", kV2, ""},
      {"a list that names itself", {{"self.lst", -1, "@SELF.LST\r\n"}}, "@SELF.LST", kNone,
       "File lists cannot be nested > 3 deep: \"@SELF.LST\"\n", -6},
      {"two lists that name each other", {{"a", -1, "FOO.C @B\r\n"}, {"b", -1, "FOO.C @A\r\n"}}, "@A", kNone,
       "File lists cannot be nested > 3 deep: \"@A\"\n", -6},
      {"a missing list", {}, "@NONE.LST", kNone, "File list not found: \"NONE.LST\"\n", -5},
      {"a list names a missing list", {{"rel.lst", -1, "FOO.C @SUB.LST\r\n"}}, "@REL.LST", kNone,
       "File list not found: \"SUB.LST\"\n", -5},
      {"a snapshot", {{"snap.bat", -1, "REM Snapshot of release 3\r\nrem KOVA P X R FOO.C 1\r\nECHO OFF\r\n"
                                       "C:\\TOOLS\\KOVA P FOO.C R FOO.C 3\r\n"}},
       "@SNAP.BAT", kV3},
      {"a snapshot with a bad line and no version",
       {{"snap.bat", -1, "REM Snapshot\r\nECHO OFF\r\nKOVA P X R BAR.C 1\r\n"}}, "@SNAP.BAT", kNone,
       "Bad file-list/snapshot format: ECHO OFF\n\n", -6},
      {"a lower-case REM line makes a plain list", {{"snap.bat", -1, "rem Snapshot\r\nKOVA P X R FOO.C 1\r\n"}},
       "@SNAP.BAT", kNone, "Version number for FOO.C not specified in SNAP.BAT\n", -6},
      {"Ctrl-Z ends a list", {{"rel.lst", -1, "FOO.C 1\r\n\x1a" "FOO.C 3\r\n"}}, "@REL.LST", kV1, ""},
      {"a last line without CR LF", {{"rel.lst", -1, "FOO.C 1\r\nFOO.C 2"}}, "@REL.LST", kV2, ""},
      {"a line of 254 characters, then CR LF", {{"rel.lst", -1, line254 + "\r\nFOO.C 2\r\n"}}, "@REL.LST", kV2, ""},
      {"a line of 300 characters", {{"rel.lst", -1, line300 + "\r\n"}}, "@REL.LST", kV4, ""},
  };
  for (const ListCase& c : cases) {
    TempDir dir;
    std::vector<File> files = c.lists;
    files.push_back({"foo.c", -1, foo_library(false)});
    std::string name = "FOO.C[" + std::string(c.spec) + "]";
    auto r = run_dep(dir, files, name);
    // Only the end of the output is matched, since the lines traced while reading differ with each
    // list; TheTracesOfAFileList holds those exactly.
    EXPECT_NE(r.out.find(kovadate_trace(name, c.result, c.stamp) + listing(name, c.stamp)), std::string::npos)
        << c.what << "\n" << r.out;
    EXPECT_EQ(r.err, c.message) << c.what;
  }
}

TEST(MakeLibrary, TheTracesOfAFileList) {
  TempDir dir;
  const std::string line254 = "BAR.C " + std::string(248, 'x');
  const std::string line300 = "BAR.C " + std::string(249, 'x') + "FOO.C 4" + std::string(38, ' ');
  auto r = run_dep(dir,
                   {{"foo.c", -1, foo_library(true)},
                    {"rel.lst", -1, "! release 4\r\n" + line254 + "\r\n@SUB.LST\r\n" + line300 + "\r\n"},
                    {"sub.lst", -1, "FOO.H 2\r\n"}},
                   "foo.c[@rel.lst]");
  // The list has small x's, but lines are put into capitals before they are traced.
  const std::string upper254 = "BAR.C " + std::string(248, 'X');
  const std::string upper255 = "BAR.C " + std::string(249, 'X');
  // The comment line leaves no trace. @SUB.LST is followed at once, one level down, and its best
  // line, FOO.H 2, is resolved at its end, another level down. Reading then goes on in REL.LST,
  // where FOO.C scores 3 against the 2 of FOO.H, so version 4 replaces the nested result. The long
  // line shows up as two reads, of 255 and 7 characters, the second without its trailing blanks.
  EXPECT_EQ(r.out,
            "[0]determine_ver_num(\"@REL.LST\", \"FOO.C\", )\n"
            "ParseName(\"FOO.C\", name=\"FOO\", ext=\"C\"\n"
            "File list = \"REL.LST\"\n"
            "len=254, line =\"" + upper254 + "\"\n"
            "len=8, line =\"@SUB.LST\"\n"
            "[1]determine_ver_num(\"@SUB.LST\", \"FOO.C\", )\n"
            "ParseName(\"FOO.C\", name=\"FOO\", ext=\"C\"\n"
            "File list = \"SUB.LST\"\n"
            "len=7, line =\"FOO.H 2\"\n"
            "ParseName(\"FOO.H\", name=\"FOO\", ext=\"H\"\n"
            "len=-1, line =\"**EOF**\"\n"
            "[2]determine_ver_num(\"2\", \"FOO.C\", )\n"
            "[2]determine_ver_num returns (1)\n"
            "[1]determine_ver_num returns (3)\n"
            "len=255, line =\"" + upper255 + "\"\n"
            "len=7, line =\"FOO.C 4\"\n"
            "ParseName(\"FOO.C\", name=\"FOO\", ext=\"C\"\n"
            "len=-1, line =\"**EOF**\"\n"
            "[1]determine_ver_num(\"4\", \"FOO.C\", )\n"
            "[1]determine_ver_num returns (1)\n"
            "[0]determine_ver_num returns (3)\n" +
                kovadate_trace("FOO.C[@REL.LST]", 0, kV4) + listing("FOO.C[@REL.LST]", kV4));
  EXPECT_EQ(r.err, "");
}

TEST(MakeLibrary, TheNestingRefusalTraces) {
  TempDir dir;
  auto r = run_dep(dir, {{"foo.c", -1, foo_library(false)}, {"self", -1, "@SELF\r\n"}}, "foo.c[@self]");
  std::string level;
  // Levels 0 to 3 each open the list and reach its single line before any of them has finished, so
  // their opening traces stand together. The fifth call, at level 4, is the one refused.
  for (int depth = 0; depth < 4; ++depth) {
    std::string d = std::to_string(depth);
    level += "[" + d + "]determine_ver_num(\"@SELF\", \"FOO.C\", )\nParseName(\"FOO.C\", name=\"FOO\", ext=\"C\"\n"
             "File list = \"SELF\"\nlen=5, line =\"@SELF\"\n";
  }
  std::string unwind;
  // The refusal does not stop the outer levels: each reads on to the end of its list and returns
  // (3), innermost first. The failure appears only as -6 of the whole lookup, with one message
  // however many levels were open.
  for (int depth = 3; depth >= 0; --depth)
    unwind += "len=-1, line =\"**EOF**\"\n[" + std::to_string(depth) + "]determine_ver_num returns (3)\n";
  EXPECT_EQ(r.out, level + "[4]determine_ver_num(\"@SELF\", \"FOO.C\", )\n[4]determine_ver_num returns error (2)\n" +
                       unwind + kovadate_trace("FOO.C[@SELF]", -6, kNone) + listing("FOO.C[@SELF]", kNone));
  EXPECT_EQ(r.err, "File lists cannot be nested > 3 deep: \"@SELF\"\n");
}

// Random libraries and file lists through make: every run ends by itself.
TEST(MakeLibrary, RandomLibrariesAndListsNeverCrashOrHang) {
  // A fixed seed lets a failure be repeated with the same build; the index in the message tells
  // which round it was.
  std::mt19937 rng(20270105);
  const std::vector<std::string> pieces = {"\r\n", "\r", "\n", "\x1a", " ", ",", ".", "*", "-1", "@L1", "@L2",
                                           "FOO.C ", "22-Jan-89/1:2:3", "`", "xV,,", "xI ", "xJ ", "xK ",
                                           "xB", "x.V", "REM ", "KOVA P X R "};
  // About half the draws take a fragment that means something in a library or list, because random
  // bytes alone would seldom form a record. The result may exceed `size` by part of the last
  // fragment.
  auto random_text = [&](size_t size) {
    std::string bytes;
    while (bytes.size() < size)
      bytes += rng() % 2 ? pieces[rng() % pieces.size()] : std::string(1, static_cast<char>(rng()));
    return bytes;
  };
  for (int i = 0; i < 25; ++i) {
    TempDir dir;
    std::vector<File> files = {
        {"makefile", -1, "t : foo.c[*] foo.c[2.*-1] foo.c[@l0] foo.c[@l1] foo.c[3]\n\tbuild\n"},
        {"foo.c", -1, (rng() % 2 ? ".Vc" : ".V") + random_text(rng() % 3000)},
    };
    for (int l = 0; l < 3; ++l) files.push_back({"l" + std::to_string(l), -1, random_text(rng() % 600)});
    auto r = run_make(dir, files, {"-d"});
    // Damaged input may produce messages but must not change the exit code; the error text is cut
    // to 300 characters since it can be long.
    EXPECT_EQ(r.exit_code, 0) << i << "\n" << r.err.substr(0, 300);
  }
}

TEST(MakeLibrary, ListsThatAllNameEachOtherEndInTime) {
  // Each of five lists names all five, as lists and as versions: the depth
  // limit bounds the reading.
  TempDir dir;
  std::vector<File> files = {{"makefile", -1, "t : foo.c[@p] foo.c[@q]\n\tbuild\n"},
                             {"foo.c", -1, foo_library(false)}};
  for (char c : std::string("pqrst")) {
    std::string body;
    // Each body has ten lines. The five list lines alone mean 1 + 5 + 25 + 125 = 156 readings over
    // levels 0 to 3 for one dependency when nothing is remembered, and this run has -d, so nothing
    // is.
    for (char d : std::string("PQRST")) body += std::string("@") + d + "\r\nFOO.C @" + d + "\r\n";
    files.push_back({std::string(1, c), -1, body});
  }
  auto r = run_make(dir, files, {"-d"});
  EXPECT_EQ(r.exit_code, 0);
  // One message for each of the two dependencies, and it names the last list refused, @T, not the
  // first.
  EXPECT_EQ(r.err, "File lists cannot be nested > 3 deep: \"@T\"\nFile lists cannot be nested > 3 deep: \"@T\"\n");
}

TEST(MakeLibrary, AListThatNamesItselfOnManyLinesEndsInTime) {
  // Without -d, a nested list met again in the same state is not read again.
  TempDir dir;
  std::string body = "FOO.C 2.1\r\n";
  // If every line were read anew, the third nested level alone would take 300 * 300 * 300 = 27
  // million readings.
  for (int i = 0; i < 300; ++i) body += "@SELF\r\n";
  auto r = run_make(dir, {{"makefile", -1, "t : foo.c[@self]\n\tbuild\n"}, {"t", 1}, {"foo.c", -1, foo_library(false)},
                          {"self", -1, body}},
                    {"-n"});
  EXPECT_EQ(r.exit_code, 0);
  // Lists are refused for depth here as well, but FOO.C 2.1 supplies a version, and a lookup that
  // succeeds does not report the refusals.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "No changes.\n");
}

// The same lookups with -d, which reads every nested list as often as it is
// named, and without, which takes a repeated nested list's outcome from its
// first reading: the results and messages are the same.
TEST(MakeLibrary, RepeatedNestedListsGiveWhatReadingThemAgainGives) {
  std::mt19937 rng(20261213);
  // The lines mix what could make a remembered outcome differ from a fresh one: nested lists,
  // versions that name lists, a missing list, a version that does not exist, weaker matches and a
  // comment.
  const std::vector<std::string> lines = {"@L0", "@L1", "@L2", "@NONE", "FOO.C 2.1", "FOO.H 3", "FOO.C @L1",
                                          "FOO.C @L2", "FOO 1", "FOO.C 9", "FOO.C @NONE", "FOO.C *", "!FOO.C 2"};
  for (int i = 0; i < 30; ++i) {
    TempDir dir;
    std::vector<File> files = {
        {"makefile", -1, "t : foo.c[@l0] foo.c[@l1] foo.c[@l2]\n\tbuild\n"}, {"t", 1}, {"foo.c", -1, foo_library(false)}};
    for (int l = 0; l < 3; ++l) {
      std::string body;
      // Between 0 and 6 lines, so a list may also be empty.
      for (int n = static_cast<int>(rng() % 7); n > 0; --n) body += lines[rng() % lines.size()] + "\r\n";
      files.push_back({"l" + std::to_string(l), -1, body});
    }
    auto quiet = run_make(dir, files, {"-n"});
    auto traced = run_make(dir, files, {"-n", "-d"});
    EXPECT_EQ(quiet.err, traced.err) << i;
    // With -d, traces come before the script, so its first line is looked for at the start of any
    // line; without -d it must open the output.
    EXPECT_EQ(quiet.out.starts_with("build\r\n"), traced.out.find("\nbuild\r\n") != std::string::npos ||
                                                       traced.out.starts_with("build\r\n"))
        << i;
    // The stamps the listing shows, against those of a run without memory:
    // a target that depends on one lookup only.
    for (int l = 0; l < 3; ++l) {
      TempDir one;
      std::vector<File> single = files;
      // The makefile has to stay the first entry of `files`, since it is replaced here by its
      // index. With one dependency, the result cannot be hidden by another lookup that makes the
      // target out of date.
      single[0].content = "t : foo.c[@l" + std::to_string(l) + "]\n\tbuild\n";
      auto a = run_make(one, single, {"-n"});
      auto b = run_make(one, single, {"-n", "-d"});
      EXPECT_EQ(a.err, b.err) << i << " list " << l;
      EXPECT_EQ(a.out == "No changes.\n", b.out.starts_with("No changes.\n") || b.out.find("\nNo changes.\n") != std::string::npos)
          << i << " list " << l;
    }
  }
}

}  // namespace
