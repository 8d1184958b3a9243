/*
 * These tests hold down what library_date.h promises, from the two text parsers up to whole
 * lookups. The first group feeds tables of texts to the free functions and compares packed words
 * or strings. The Library fixture then puts made-up libraries and file lists on a FakeDisk and
 * drives a LibraryLookup, either record by record (lib_open, then lib_next_version until it gives
 * 0, then closing the reader) or through kovadate. LibraryLookupState opens the private buffers
 * for checking. One lookup object usually serves many cases in a row, so text or settings left by
 * one case can show up in the next.
 */
#include "make/versionlib/library_date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "make/versionlib/file_list.h"
#include "make/versionlib/qikcio.h"
#include "tests/support/fake_disk.h"
#include "tests/support/library_bytes.h"
#include "tests/support/recorded_messages.h"

namespace versionlib {

// The lookup's state, as the tests see and set it.
struct LibraryLookupState {
  // These three point into the lookup's own buffers, so the pointers die when Library::trace
  // replaces the lookup.
  static char* path(LibraryLookup& l) { return l.lib_path; }
  static char* version_text(LibraryLookup& l) { return l.lib_version_text; }
  static char* found_text(LibraryLookup& l) { return l.lib_found_text; }
  static RecordReader& reader(LibraryLookup& l) { return l.reader; }
  static FileLists& lists(LibraryLookup& l) { return l.lists; }
};

}  // namespace versionlib

namespace {

using namespace versionlib;

using library_bytes::library;
using library_bytes::Piece;
using library_bytes::raw;
using library_bytes::rec;
using testing_support::FakeDisk;
using testing_support::RecordedMessages;

// An empty text stands for "no version yet": ParseVerHeader starts one row from it, and a header
// without a number then becomes version 1.
VerNum parse(const char* text) {
  VerNum v;
  ver_parse(text, &v);
  return v;
}

std::string format(const VerNum& v) {
  char out[63];
  ver_format(v, out);
  return out;
}

TEST(ParseDateStamp, PacksTheDateAndTheTime) {
  struct Case { const char* text; unsigned time; unsigned date; };
  // The words are packed the DOS way. For 22-Jan-89,17:11:16 the time is 17<<11 + 11<<5 + 16/2 =
  // 34816 + 352 + 8 = 35176, and the date is (1989-1980)<<9 + 1<<5 + 22 = 4608 + 32 + 22 = 4662.
  // Seconds are halved, so 1:2:3 ends in 1, not 3. The years accepted run from 1980 to 2079, the
  // last giving 99<<9 + 12<<5 + 31 = 51103.
  const Case cases[] = {
      {"22-Jan-89,17:11:16", 35176, 4662},
      {"22-Jan-1989,17:11:16", 35176, 4662},
      {" 1-Jan-80", 0, 33},
      {"1-Jan-80,1:2:3", 2113, 33},
      {"1-Jan-89,17", 0, (9 << 9) | 33},          // no ":": no time
      {"31-Dec-2079,23:59:59", 49021, 51103},
      {"17:11", 35168, 0},                         // no "-": no date
      {"1-Jan-89,12:30:59", (12 << 11) | (30 << 5) | 29, (9 << 9) | 33},
      {"22-Jan-89,17:11:16 and more", 35176, 4662},  // 20 characters are read
      // Each of these fails a test: both words stay 0.
      {"", 0, 0},
      {"22-JAN-89,17:11:16", 0, 0},
      {"1-Jan-79", 0, 0},
      {"1-Jan-2080", 0, 0},
      {"1-Jan-65616", 0, 0},  // a year read past 16 bits does not come round to 1980
      {"1-Jan-99999999999999", 0, 0},
      {"123-Jan-89", 0, 0},
      {"-Jan-89", 0, 0},
      {"0-Jan-89", 0, 0},
      {"32-Jan-89", 0, 0},
      {"1-Janx89", 0, 0},
      {"1-Ja", 0, 0},
      {"1-Jan-89,24:00", 0, 0},
      {"1-Jan-89,12:60", 0, 0},
      {"1-Jan-89,12:30:60", 0, 0},
      {"1-Jan-89,123:00", 0, 0},
      {"1-Jan-89,:30", 0, 0},
      {"1-Jan-89,-1:30", 0, 0},
      {"22-Jan-89/17:11:16", 0, 0},  // parse_ver_header makes the "/" a ","
  };
  for (const Case& t : cases) {
    // Both words start at 1, so a parse that left them alone on malformed text would not pass for
    // one that sets them to 0.
    std::uint16_t time = 1, date = 1;
    parse_date_stamp(t.text, &time, &date);
    EXPECT_EQ(time, t.time) << t.text;
    EXPECT_EQ(date, t.date) << t.text;
  }
}

TEST(FormatDateStamp, MonthDayYearAndTime) {
  struct Case { unsigned time; unsigned date; const char* text; };
  // A year before 2000 is written with two digits, a later one with four. The words are not
  // checked for sense: all bits set give month 15, day 31, year 1980+127, hour 31, minute 63 and
  // second 2*31. That text has 19 characters, which fits DATE_STAMP_SIZE with its NUL.
  for (const Case& t : {Case{0, 0, "0/0/80,0:00:00"}, Case{35176, 4662, "1/22/89,17:11:16"},
                        Case{1, (20 << 9) | (2 << 5) | 3, "2/3/2000,0:00:02"},
                        Case{0xFFFF, 0xFFFF, "15/31/2107,31:63:62"}}) {
    char out[DATE_STAMP_SIZE];
    format_date_stamp(static_cast<std::uint16_t>(t.time), static_cast<std::uint16_t>(t.date), out);
    EXPECT_STREQ(out, t.text);
  }
}

TEST(ParseVerHeader, VersionAndDateText) {
  struct Case { const char* header; const char* trunk; const char* version; const char* date; };
  // Blanks part the header into words and the third word is the date. Commas part the first word,
  // and the version is the second field after the "V"; when it is empty or absent, the number
  // after `trunk` is taken, so "4" becomes "5". Only the first "/" of the date can turn into ",",
  // and only at position 8 or 9, which is why "22/Jan-89/1:00" stays whole. A backquote further on
  // ends the date and takes the character before it along: "17:11:16`by" leaves "17:11:1".
  const Case cases[] = {
      {".V,lib,1.2 KOVA 22-Jan-89,17:11:16 more words", "4", "1.2", "22-Jan-89,17:11:16"},
      {"xV KOVA 22-Jan-89/17:11:16", "4", "5", "22-Jan-89,17:11:16"},
      {"xV KOVA 1-Jan-89/1:00", "", "1", "1-Jan-89,1:00"},
      {"xV,a,,b KOVA 1-Jan-89/1:00/x", "2", "3", "1-Jan-89,1:00/x"},
      {"xV KOVA 22-Jan-89,17:11:16`by someone", "1", "2", "22-Jan-89,17:11:1"},
      {"xV KOVA `22-Jan-89", "1", "2", "`22-Jan-89"},
      {"xV KOVA 22/Jan-89/1:00", "1", "2", "22/Jan-89/1:00"},
      {"xV KOVA 1-Jan-8/", "1", "2", "1-Jan-8/"},  // no character at position 8 or 9 to change
      {"xV  22-Jan-89", "1", "2", "22-Jan-89"},     // two blanks: an empty second word
      {"xV KOVA", "1", "2", ""},
      {"xV KOVA 1-Jan-89,1:00\rx y", "1", "2", "1-Jan-89,1:00"},
      {"xV KOVA 1-Jan-89,1:00\r", "1", "2", "1-Jan-89,1:00"},
      {"xV,,2.* K 1", "1", "2.*", "1"},
  };
  for (const Case& t : cases) {
    VerNum candidate = parse(t.trunk);
    // The old text must vanish even when the header has no date word, as in the row "xV KOVA",
    // which expects an empty string.
    char date[LIB_DATE_SIZE] = "old";
    parse_ver_header(t.header, &candidate, date);
    EXPECT_EQ(format(candidate), t.version) << t.header;
    EXPECT_STREQ(date, t.date) << t.header;
  }
}

TEST(ParseVerHeader, AtMostFortyCharactersOfTheDate) {
  VerNum candidate = parse("1");
  char date[LIB_DATE_SIZE];
  // Sixty characters are offered and forty kept, which with the NUL fills LIB_DATE_SIZE exactly.
  std::string header = "xV K " + std::string(60, 'd');
  parse_ver_header(header.c_str(), &candidate, date);
  EXPECT_EQ(std::string(date), std::string(40, 'd'));
}

TEST(ParseVerHeader, AHeaderOfThreeCharactersChangesNothing) {
  VerNum candidate = parse("7");
  char date[LIB_DATE_SIZE] = "kept";
  // Three characters is the longest header that is ignored, so both the candidate and the date
  // must come back as they went in.
  parse_ver_header("xV ", &candidate, date);
  EXPECT_EQ(format(candidate), "7");
  EXPECT_STREQ(date, "kept");
}

// The library lookups of a run, on a disk of their own.
class Library : public testing::Test {
 protected:
  // Tests add names in lower case and look them up in upper case, relying on the disk to match
  // them regardless of case. Adding a name again puts new contents in its place, which walk and
  // the random test need.
  void file(const std::string& name, const std::string& bytes) { disk.add(name, bytes); }
  // Traces from now on, or not (the lookups start afresh).
  void trace(bool on) { lookup = std::make_unique<LibraryLookup>(disk, on, messages); }
  std::vector<std::string> walk(const std::string& bytes);
  // The word "struct" declares Lookup in the enclosing namespace here, since its definition comes
  // further down.
  struct Lookup look_up(const char* name);

  // The lookup keeps references to the disk and the messages, so these two must stay declared
  // before it: they are then built first and destroyed last.
  FakeDisk disk;
  RecordedMessages messages;
  std::unique_ptr<LibraryLookup> lookup = std::make_unique<LibraryLookup>(disk, false, messages);
};

// What a walk of the library `bytes` sees: the header of each version and,
// last, how the walk ended.
std::vector<std::string> Library::walk(const std::string& bytes) {
  file("walk.lib", bytes);
  std::vector<std::string> seen;
  if (!lookup->lib_open("WALK.LIB")) return {"not a library"};
  PStr record;
  // The limit of 1000 makes a walk that never ends fail the comparison instead of hanging the
  // test.
  for (int i = 0; i < 1000 && lookup->lib_next_version(&record); ++i) {
    // A record carries its length in s[0] and its bytes from s[1] on, so the promised NUL sits at
    // s[0] + 1.
    EXPECT_EQ(record.s[record.s[0] + 1], '\0');
    // The length, not the NUL, sets the size of the copy, so a NUL or Ctrl-Z inside a record is
    // kept.
    seen.emplace_back(reinterpret_cast<const char*>(record.s + 1), record.s[0]);
  }
  RecordReader& reader = LibraryLookupState::reader(*lookup);
  // The malformed state is asked for first, so a reader that is also at its end still counts as
  // malformed.
  seen.push_back(reader.malformed() ? "malformed" : reader.at_end() ? "end of file" : "stopped early");
  // A successful lib_open leaves the file open, and the same reader has to serve the next walk.
  reader.InpClose();
  return seen;
}

using Seen = std::vector<std::string>;

// A text library of these lines.
std::string lines(const std::vector<std::string>& records) {
  // An empty string in the list becomes a bare line end, that is an empty record, which ends a
  // walk.
  std::string bytes;
  for (const std::string& r : records) bytes += r + "\r\n";
  return bytes;
}

TEST_F(Library, TheWalkOverTheRecordsOfBothEncodings) {
  const Piece delims_lf = rec("xB\x01\x14\n");  // chunks of 1 to 19 bytes ending in a LF
  // The length is given because the literal holds a NUL, at which a plain conversion to
  // std::string would stop.
  const Piece max_zero = rec(std::string("xB\x01\x00", 4));
  // Each case runs in both encodings, and the "c" in the first header is what tells them apart.
  // The contents of I, J and K blocks are given as raw bytes, because their framing follows the
  // kind of block and not the encoding of the library.
  for (bool counted : {false, true}) {
    const char* first = counted ? ".Vc first" : ".V first";
    struct Case { const char* what; std::vector<Piece> pieces; Seen seen; };
    // Skipped blocks are filled with texts that look like version headers, so a count that is off
    // by one shows up as an extra or a missing header. In the J case the length bytes 3 and 6
    // cover "xV," and "xV b" with its CR and LF. The K cases that read chunks set their delimiters
    // themselves, since settings left by an earlier library would otherwise still apply. A maximum
    // length of 0 does harm only once a chunk is read: "xK 1" fails, "xK 0" goes on.
    const Case cases[] = {
        {"headers and records without data", {rec(first), rec("xV second"), rec("xQ data"), rec("xv data"), rec("yV third")},
         {first, "xV second", "yV third", "end of file"}},
        {"an escaped header, then an escaped record", {rec(first), rec("x.V escaped"), rec("x.Q"), rec("xV")},
         {first, ".V escaped", "stopped early"}},
        {"a record of one byte ends the walk", {rec(first), rec("x"), rec("xV after")}, {first, "stopped early"}},
        {"an empty record too", {rec(first), rec(""), rec("xV after")}, {first, "stopped early"}},
        {"I skips lines", {rec(first), rec("xI 2"), raw("xV a\r\nxV b\r\n"), rec("xV c")}, {first, "xV c", "end of file"}},
        {"a count after blanks, and no count",
         {rec(first), rec("xI   1"), raw("xV a\r\n"), rec("xI"), rec("xV b")}, {first, "xV b", "end of file"}},
        {"J skips counted records", {rec(first), rec("xJ 2"), raw("\x03xV,\x06xV b\r\n"), rec("xV c")},
         {first, "xV c", "end of file"}},
        {"K skips delimited chunks", {rec(first), delims_lf, rec("xK 2"), raw("xV a\nxV b\n"), rec("xV c")},
         {first, "xV c", "end of file"}},
        {"a negative count skips to the end", {rec(first), rec("xI -1"), rec("xV a"), rec("xV b")}, {first, "end of file"}},
        {"a count beyond 16 bits too", {rec(first), rec("xI 99999"), rec("xV a")}, {first, "end of file"}},
        {"the file ends inside an I block", {rec(first), rec("xV a"), rec("xI 5"), raw("xV b\r\n")},
         {first, "xV a", "end of file"}},
        {"inside a J block", {rec(first), rec("xV a"), rec("xJ 5"), raw("\x09xV b")}, {first, "xV a", "end of file"}},
        {"inside a K block", {rec(first), rec("xV a"), delims_lf, rec("xK 5"), raw("xV b\n")},
         {first, "xV a", "end of file"}},
        {"delimiter settings of one byte", {rec(first), rec("xBa"), rec("xV after")}, {first, "malformed"}},
        {"a maximum chunk length of 0", {rec(first), max_zero, rec("xK 1"), rec("xV after")}, {first, "malformed"}},
        {"a maximum chunk length of 0 and nothing to read", {rec(first), max_zero, rec("xK 0"), rec("xV after")},
         {first, "xV after", "end of file"}},
    };
    for (const Case& t : cases) {
      std::string out;
      out = reports_of(messages, [&] { EXPECT_EQ(walk(library(t.pieces)), t.seen) << t.what << (counted ? ", counted" : ", text"); });
      // A J block cut off inside a record (length 9, but only 4 bytes left) is reported too,
      // although that walk ends as "end of file". In the other cases nothing may be reported.
      bool format_error = t.seen.back() == "malformed" || std::string(t.what) == "inside a J block";
      EXPECT_EQ(out.empty(), !format_error) << t.what << out;
    }
  }
}

TEST_F(Library, TextEndsAtCtrlZUnlessCounted) {
  EXPECT_EQ(walk(".V 1\r\nxV 2\x1a\r\nxV 3\r\n"), (Seen{".V 1", "xV 2", "end of file"}));
  // The opening check counts raw bytes, so this library opens although its text ends after two
  // characters.
  EXPECT_EQ(walk(".V\x1a 1\r\nxV 2\r\n"), (Seen{".V", "end of file"}));
  // The length byte 5 covers x, V, the blank, Ctrl-Z and the 2. The literal is split before the
  // "2" because the hex escape would otherwise take it in as a further digit.
  EXPECT_EQ(walk(".Vc 1\r\n\x05xV \x1a" "2"), (Seen{".Vc 1", "xV \x1a" "2", "end of file"}));
}

TEST_F(Library, OnlyFilesThatBeginLikeALibraryOpen) {
  // In turn these are one byte too short, empty, wrong in the first byte, and wrong in the case of
  // the "v".
  for (const std::string& bytes : {std::string(".V 1"), std::string(), std::string("xV 12345"), std::string(".v 12345")}) {
    file("x.lib", bytes);
    EXPECT_EQ(lookup->lib_open("X.LIB"), 0) << bytes;
  }
  // Exactly five bytes, the least that opens.
  file("x.lib", ".V1\r\n");
  EXPECT_EQ(lookup->lib_open("X.LIB"), 1);
  EXPECT_EQ(lookup->lib_open("NONE.LIB"), 0);
}

// The texts are copies, because the next lookup overwrites the buffers they come from.
struct Lookup {
  int result;
  unsigned time;
  unsigned date;
  std::string message;
  std::string version_text;
  std::string found_text;
};

Lookup Library::look_up(const char* name) {
  // Starting from 1 shows that a failed lookup really sets both words to 0.
  std::uint16_t time = 1, date = 1;
  int result = lookup->kovadate(name, &time, &date);
  return {result, time, date, lookup->message(), LibraryLookupState::version_text(*lookup),
          LibraryLookupState::found_text(*lookup)};
}

// The first stamp already has its ",", the second has a "/" that parse_ver_header must change
// before the time can be read. The words are 9<<9 + 1<<5 + 1 = 4641 with 10<<11 = 20480, and one
// day and one hour more for the second.
const char kDate1[] = "1-Jan-89,10:00:00";  // 4641, 20480
const char kDate2[] = "2-Jan-89/11:00:00";  // 4642, 22528

TEST_F(Library, LowerCaseNamesAreUpperCasedForUseAndTracedAsGiven) {
  file("foo.c", lines({std::string(".V,x,1 K ") + kDate1, std::string("xV K ") + kDate2}));
  trace(true);
  Lookup l;
  std::string out = reports_of(messages, [&] { l = look_up("foo.c[2]"); });
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.date, 4642u);
  EXPECT_EQ(l.time, 22528u);
  // The file list code traces the upper-cased parts, while kovadate's own line, which comes last,
  // repeats the name as the caller wrote it.
  EXPECT_EQ(out,
            "[0]determine_ver_num(\"2\", \"FOO.C\", )\n[0]determine_ver_num returns (1)\n"
            " kovadate(foo.c[2]) = 0, with date/time = 1/2/89,11:00:00\n");
  EXPECT_STREQ(LibraryLookupState::path(*lookup), "FOO.C");
  // "FOO.C" and its NUL take six characters, so the branch spec begins at offset 6 of the same
  // buffer.
  EXPECT_STREQ(LibraryLookupState::path(*lookup) + 6, "2");

  // This makes a new lookup, so pointers into the former one must not be used from here on.
  trace(false);
  l = look_up("foo.c[@none]");
  EXPECT_EQ(l.message, "File list not found: \"NONE\"");
  EXPECT_EQ(l.version_text, "@NONE");
}

TEST_F(Library, NamesNotOfTheLibraryForm) {
  file("foo.c", lines({std::string(".V,x,1 K ") + kDate1}));
  // With room for 80 characters and a NUL in lib_path, a name of 82 is refused as malformed, not
  // cut to fit.
  const std::string long_name = std::string(74, 'F') + "FOO.C[1]";  // 82 characters
  for (const std::string& name : {std::string("FOO.C"), std::string("[1]"), std::string("FOO.C[1"),
                                  std::string("[FOO.C]"), std::string("FOO.C]"), long_name}) {
    trace(true);
    Lookup l;
    std::string out = reports_of(messages, [&] { l = look_up(name.c_str()); });
    EXPECT_EQ(l.result, -1) << name;
    // Both values come from 16-bit words held as unsigned, so their sum is 0 only when both are 0.
    EXPECT_EQ(l.time + l.date, 0u);
    EXPECT_EQ(out, " kovadate(" + name + ") = -1, with date/time = 0/0/80,0:00:00\n");
    EXPECT_EQ(l.message, "\"" + name + "\" does not look like LIBNAME[BRANCHSPEC]");
  }
  trace(false);
  // Of the long name, the message keeps what fits.
  EXPECT_EQ(look_up(std::string(300, 'N').append("[1]").c_str()).message.size(), 255u);
}

TEST_F(Library, ANameOfEightyCharactersIsLookedUp) {
  std::string lib = std::string(71, 'F') + ".C";  // 73 characters; with "[1.2]" 78, with "[1.23]" 79...
  file(lib, lines({".V,x,1.234 K " + std::string(kDate1)}));
  EXPECT_EQ(look_up((lib + "[1.234]").c_str()).result, 0);  // 80 characters
}

TEST_F(Library, EveryResultAndItsMessage) {
  // The headers number themselves 1, 2, 3 and 3.1: the second and third have no number and follow
  // the last trunk version. Version 3 has no date word, which gives the case of a version found
  // without a stamp.
  file("foo.c", lines({".V,x,1 K " + std::string(kDate1), "xV K " + std::string(kDate2), "xV K",
                         "xV,x,3.1 K 5-Jan-89,1:00"}));
  // Version 2 after version 3 breaks the ascending order, so the search for 2 ends in a format
  // error.
  file("bad.c", lines({".V,x,1 K x", "xV,x,3 K x", "xV,x,2 K x"}));
  // The empty record stops the walk early. Version 2 is found before that point, but "*" has to
  // see the whole library and fails. The date "x" is malformed yet present, so version 2 counts as
  // found, with both words 0.
  file("empty.c", lines({".V,x,1 K x", "xV,x,2 K x", ""}));
  // Four bytes, one fewer than lib_open asks for.
  file("short.c", ".V1\r");
  // This list serves twice: opened as a library it is refused, and as a file list it has no entry
  // for FOO.C.
  file("rel.lst", "BAR.C 1\r\n");
  file("bad.lst", "REM snapshot\r\nECHO OFF\r\n");
  struct Case { const char* name; int result; const char* message; const char* version; const char* found; const char* out = ""; };
  // All rows run on one lookup, so an empty `found` after a row that found something shows that
  // the buffer is cleared each time. The library is looked for before the branch spec is judged:
  // "FO[]" and "NONE.C[@NONE]" report the missing library, not the bad version or the missing
  // list.
  const Case cases[] = {
      {"FOO.C[1]", 0, "", "1", "1"},
      {"FOO.C[*]", -2, "Version 3 in FOO.C has no date-stamp", "*", "3"},
      {"FOO.C[*-1]", 0, "", "*-1", "2"},
      {"FOO.C[3.*]", 0, "", "3.*", "3.1"},
      {"FOO.C[4]", -2, "Version 4 not found in FOO.C (last ancestor found is 3)", "4", "3"},
      {"FOO.C[2.1]", -2, "Version 2.1 not found in FOO.C (last ancestor found is 2)", "2.1", "2"},
      {"FOO.C[0.1]", -7, "Illegal version number: \"0.1\"", "0.1", ""},
      {"FO[]", -3, "KOVA library file not found: \"FO\"", "", ""},
      {"FOO.C[]", -7, "Illegal version number: \"\"", "", ""},
      {"NONE.C[@NONE]", -3, "KOVA library file not found: \"NONE.C\"", "", ""},
      {"SHORT.C[1]", -4, "File SHORT.C is not a KOVA library", "1", ""},
      {"REL.LST[1]", -4, "File REL.LST is not a KOVA library", "1", ""},
      {"BAD.C[2]", -4, "KOVA library format error (2), file \"BAD.C\"", "2", "", "ERR: ver order, i=0\n"},
      {"EMPTY.C[2]", 0, "", "2", "2"},
      {"EMPTY.C[*]", -4, "KOVA library format error (1), file \"EMPTY.C\"", "*", ""},
      {"FOO.C[@REL.LST]", -6, "Version number for FOO.C not specified in REL.LST", "@REL.LST", ""},
      {"FOO.C[@BAD.LST]", -6, "Bad file-list/snapshot format: ECHO OFF\n", "@BAD.LST", ""},
      {"FOO.C[@NONE]", -5, "File list not found: \"NONE\"", "@NONE", ""},
      {"C:FOO.C[1]", 0, "", "1", "1"},
  };
  for (const Case& t : cases) {
    Lookup l;
    std::string out = reports_of(messages, [&] { l = look_up(t.name); });
    EXPECT_EQ(l.result, t.result) << t.name;
    EXPECT_EQ(l.message, t.message) << t.name;
    EXPECT_EQ(l.version_text, t.version) << t.name;
    EXPECT_EQ(l.found_text, t.found) << t.name;
    if (t.result != 0) {
      EXPECT_EQ(l.time + l.date, 0u) << t.name;
    }
    // Tracing is off, so the only report expected is the one on version order for BAD.C.
    EXPECT_EQ(out, t.out) << t.name;
  }
  // The date of version 2 proves that "*-1" took the stamp of the header it named and not of a
  // neighbour.
  EXPECT_EQ(look_up("FOO.C[*-1]").date, 4642);
}

TEST_F(Library, ALibraryThatCannotBeOpened) {
  file("FOO.C", lines({".V,x,1 K " + std::string(kDate1)}));
  // The open fails (too many open files) while the directory still shows
  // the file.
  disk.refuse_opening("FOO.C");
  Lookup l = look_up("FOO.C[1]");
  // The result is the same as for a missing library; only the message tells the two apart.
  EXPECT_EQ(l.result, -3);
  EXPECT_EQ(l.message, "KOVA library file could not be opened: \"FOO.C\"\n");
}

TEST(LibErrorText, TheMessageOfEachCode) {
  struct Case { int code; const char* message; };
  FakeDisk disk;
  RecordedMessages messages;
  LibraryLookup lookup(disk, false, messages);
  // This points at the lookup's own buffer, so it shows each new message without being fetched
  // again.
  const char* lib_message = lookup.message();
  // The messages are built from state that a real lookup would have left behind: code -5 uses
  // missing_list, -6 the library name and the list name without its "@", -7 the version text as it
  // stands.
  std::strcpy(LibraryLookupState::path(lookup), "FOO.C");
  std::strcpy(LibraryLookupState::version_text(lookup), "@REL.LST");
  std::strcpy(LibraryLookupState::lists(lookup).missing_list, "SUB.LST");
  // Code -2 gets no text of its own here and falls to the unknown error, because lookups store
  // their more exact message before this function is reached.
  for (const Case& t : {Case{-1, "\"N[\" does not look like LIBNAME[BRANCHSPEC]"}, Case{-5, "File list not found: \"SUB.LST\""},
                        Case{-6, "Version number for FOO.C not specified in REL.LST"},
                        Case{-7, "Illegal version number: \"@REL.LST\""}, Case{-8, "ERR: Unknown error: -8"},
                        Case{-2, "ERR: Unknown error: -2"}, Case{0, ""}}) {
    // Without this, the message of the previous case would still stand and block the new one.
    lookup.forget_message();
    lookup.lib_error_text(t.code, "N[");
    EXPECT_STREQ(lib_message, t.message) << t.code;
    // The second call uses a different code on purpose, so an overwritten message would differ.
    // After code 0 nothing was stored, and there the second message must go in.
    lookup.lib_error_text(t.code == -1 ? -5 : -1, "N[");
    EXPECT_STREQ(lib_message, t.code == 0 ? "\"N[\" does not look like LIBNAME[BRANCHSPEC]" : t.message);  // the first stands
  }
}

// Random libraries, lists and branch specs: every lookup ends, inside its
// buffers, with one of its results.
TEST_F(Library, RandomLibrariesAndLists) {
  // The fixed seed keeps the run repeatable. Adding or removing a draw anywhere shifts all the
  // later ones, and with them the results that the last check expects to be reached.
  std::mt19937 rng(5);
  const std::vector<std::string> pieces = {
      "\r", "\n", "\r\n", "\x1a", " ", ",", "1", "2.", "*", "*-1", "-1", "65535", "22-Jan-89",
      "/17:11:16", ",17:11", "`", "-", "Jan", std::string(1, '\0'), "\xff", "@L1", "R.C"};
  const std::vector<std::string> specs = {"1", "2", "*", "*-1", "2.*", "1.1", "@L0", "@L1", "@L2", "3.*-1", "0", ""};
  const std::vector<std::string> records = {"xV,,%v K %d", "xV K %d", "x.V,,%v K %d", "x.Q", "xI %n", "xJ %n",
                                            "xK %n", "xB%b", "xQ", "x", "", "%t"};
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  // A piece may carry the text up to 8 characters past `size`, so callers with a hard limit must
  // cut it themselves.
  auto random_text = [&](size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += rng() % 2 ? pick(pieces) : std::string(1, static_cast<char>(rng()));
    return bytes;
  };
  // A record from a template: %v a version, %d a date, %n a count, %b
  // bytes of delimiter settings, %t random text.
  auto random_record = [&] {
    std::string out;
    for (char c : pick(records)) out += c;
    std::string filled;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] != '%') {
        filled += out[i];
        continue;
      }
      // Stepping past the "%" here keeps the code letter out of the record.
      char what = out[++i];
      // Gives 0 to 3, half of the time with a branch of .0 to .2, so numbers repeat and run
      // backwards often.
      if (what == 'v') filled += std::to_string(rng() % 4) + (rng() % 2 ? "." + std::to_string(rng() % 3) : "");
      if (what == 'd') filled += rng() % 4 ? std::to_string(1 + rng() % 28) + "-Mar-9" + std::to_string(rng() % 10) + "/1:2:3" : random_text(rng() % 30);
      // The range is -1 to 5, which includes the negative count that skips to the end of the file.
      if (what == 'n') filled += std::to_string(static_cast<int>(rng() % 7) - 1);
      if (what == 'b') filled += random_text(rng() % 5);
      if (what == 't') filled += random_text(rng() % 300);
    }
    return filled;
  };
  int results[8] = {};
  for (int i = 0; i < 300; ++i) {
    bool counted = rng() % 3 == 0;
    // One library in eight starts with random bytes, which as a rule does not open. The line end
    // follows in either encoding, since the first record is always a line.
    std::string bytes = rng() % 8 ? (counted ? ".Vc,,1 K 1-Jan-90" : ".V,,1 K 1-Jan-90") : random_text(10);
    bytes += "\r\n";
    for (int r = 0, n = static_cast<int>(rng() % 30); r < n; ++r) {
      std::string record = random_record();
      // The length of a counted record must fit in one byte.
      if (record.size() > 255) record.resize(255);
      bytes += counted ? std::string(1, static_cast<char>(record.size())) + record : record + "\r\n";
    }
    if (rng() % 4 == 0) bytes.resize(rng() % (bytes.size() + 1));  // cut anywhere
    file("r.c", bytes);
    for (int l = 0; l < 3; ++l) {
      std::string list = rng() % 4 ? "" : "REM Snapshot\r\n";
      for (int k = 0, n = static_cast<int>(rng() % 5); k < n; ++k) {
        int kind = static_cast<int>(rng() % 4);
        // Lists may name each other or themselves, and the lookup must still end. "@L3" is never
        // written to the disk, so it supplies the missing file list.
        list += kind == 0 ? "@L" + std::to_string(rng() % 4) : kind == 1 ? "R.C " + pick(specs) : random_text(rng() % 300);
        list += rng() % 4 ? "\r\n" : "\r";
      }
      file("l" + std::to_string(l), list);
    }
    // The same lookup goes through 300 libraries with 12 specs each, 3600 lookups, so delimiter
    // settings from one library reach the next ones.
    for (const std::string& spec : specs) {
      std::string name = "r.c[" + spec + "]";
      Lookup l;
      reports_of(messages, [&] { l = look_up(name.c_str()); });
      EXPECT_LE(l.message.size(), 255u);
      // These two must stop the test, not just note a failure, because the result is used as an
      // index into `results` right after.
      ASSERT_GE(l.result, -7);
      ASSERT_LE(l.result, 0);
      ++results[-l.result];
      // The nesting count must be back at 0 whichever way the lookup ended, or later lookups would
      // start too deep.
      EXPECT_EQ(LibraryLookupState::lists(*lookup).list_depth, 0);
      if (l.result != 0) {
        EXPECT_EQ(l.time + l.date, 0u);
      }
    }
  }
  // The cases reach every result of a library reference but a missing library.
  for (int code : {0, 2, 4, 5, 6, 7}) EXPECT_GT(results[code], 0) << code;
}

}  // namespace
