/*
 * Follows a list file's bytes up to a version number: raw lines from scanline, meaningful lines
 * from next_list_line, and at last the version that determine_ver_num picks for one library. The
 * string helpers and the splitting of names come first, as tables of cases. The later tests share
 * a fixture that hands its disk, message buffer and recorder to one FileLists, so lists must be on
 * the disk before the call that reads them, and a message stands until the test empties it. A
 * lookup's result is gathered into an Outcome, so that one comparison covers the code, the version
 * and the texts left behind.
 */
#include "make/versionlib/file_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "make/versionlib/library_date.h"
#include "tests/support/fake_disk.h"
#include "tests/support/recorded_messages.h"

namespace {

using namespace versionlib;

using testing_support::FakeDisk;
using testing_support::RecordedMessages;

// Returns a string so that the text outlives the local buffer that ver_format fills.
std::string format(const VerNum& v) {
  char out[63];
  ver_format(v, out);
  return out;
}

TEST(SqueezeBlanks, OneBlankBetweenWordsNoneAroundThem) {
  struct Case { const char* text; const char* squeezed; };
  for (const Case& t : {Case{"", ""}, Case{"   ", ""}, Case{"\t", ""}, Case{"a", "a"}, Case{" a ", "a"},
                        Case{"FOO.C\t \t1.2", "FOO.C 1.2"}, Case{"  a  b   c  ", "a b c"},
                        Case{"a\r\nb", "a\r\nb"}}) {  // only tabs and blanks count
    char text[32];
    // squeeze_blanks works in place, so the literal is first copied into a writable buffer.
    std::strcpy(text, t.text);
    squeeze_blanks(text);
    EXPECT_STREQ(text, t.squeezed) << "\"" << t.text << "\"";
  }
}

TEST(BeginsWith, ComparesThePrefixOnly) {
  EXPECT_EQ(begins_with("FOO", "FOO.C 1"), 1);
  // The text ends before the prefix does, which is no match.
  EXPECT_EQ(begins_with("FOO", "FO"), 0);
  EXPECT_EQ(begins_with("", "anything"), 1);
  EXPECT_EQ(begins_with("", ""), 1);
  EXPECT_EQ(begins_with("@", "FOO"), 0);
  EXPECT_EQ(begins_with("REM", "rem"), 0);
}

TEST(LastSep, TheLastColonBackslashOrSlash) {
  EXPECT_EQ(last_sep("FOO.C"), -1);
  EXPECT_EQ(last_sep("C:FOO.C"), 1);
  EXPECT_EQ(last_sep("C:\\SRC\\FOO.C"), 6);
  // The kinds of separator rank equally: the colon at 3 wins over the backslash at 1 because it
  // comes later.
  EXPECT_EQ(last_sep("A\\B:C"), 3);
  EXPECT_EQ(last_sep("A/B"), 1);  // '/' separates directories as '\\' does
  EXPECT_EQ(last_sep("SRC/LIB\\X/FOO.C"), 9);
}

TEST(PadExt, NulsThroughTheFourthByte) {
  // The x and y behind the first NUL are leftovers that must be cleared, so that extensions can be
  // compared byte by byte.
  char ext[4] = {'C', '\0', 'x', 'y'};
  pad_ext(ext);
  // Built with an explicit length of 4, because a plain C string comparison would stop at the
  // first NUL and miss the leftovers.
  EXPECT_EQ(std::string(ext, 4), std::string("C\0\0\0", 4));
  char full[4] = {'B', 'A', 'K', '\0'};
  pad_ext(full);
  EXPECT_EQ(std::string(full, 4), std::string("BAK\0", 4));
}

// File lists that read nothing, for the tests of how names are split.
struct Splitter {
  FakeDisk disk;
  char message[LIB_MESSAGE_SIZE] = "";
  RecordedMessages messages;
  // Declared last: members are initialised in the order of declaration, and this one is handed the
  // disk, the message buffer and the recorder above.
  FileLists lists{disk, false, message, messages};
  void ParseName(const char* name, char* base, char* ext) { lists.ParseName(name, base, ext); }
};

TEST(ParseName, BaseNameAndExtension) {
  Splitter splitter;
  struct Case { const char* name; const char* base; const char* ext; };
  const Case cases[] = {
      {"foo.c", "FOO", "C"},
      {"FOO", "FOO", ""},
      {"C:\\SRC\\FOO.C", "FOO", "C"},
      {"C:FOO.BAK", "FOO", "BAK"},
      {"LONGFILENAME.EXTENSION", "LONGFILE", "EXT"},
      {".PROFILE", ".PROFILE", ""},    // a dot at position 0 is no separator
      {"..\\FOO", "FOO", ""},           // nor one before the last backslash
      {"SRC.D\\FOO", "FOO", ""},
      {"A.B.C", "A.B", "C"},
      {"FOO.", "FOO", ""},
      {"", "", ""},
      {"C:", "", ""},
  };
  for (const Case& t : cases) {
    // Room for 8 and 3 characters, each with its NUL; LONGFILENAME.EXTENSION must be cut to
    // LONGFILE and EXT to fit.
    char base[9], ext[4];
    splitter.ParseName(t.name, base, ext);
    EXPECT_STREQ(base, t.base) << t.name;
    EXPECT_STREQ(ext, t.ext) << t.name;
  }
}

TEST(ParseName, LooksAtTheWholeOfALongName) {
  Splitter splitter;
  // The directory's dot lies within the first 80 characters, the file's
  // base name and extension after them.
  std::string name = "FOO.C" + std::string(90, 'X') + "\\BAR.H";
  char base[9], ext[4];
  // FOO.C and 90 X make 95 characters, so the backslash sits at position 95. A split that stopped
  // at 80 characters would see no backslash at all and take FOO as the base name.
  splitter.ParseName(name.c_str(), base, ext);
  EXPECT_STREQ(base, "BAR");
  EXPECT_STREQ(ext, "H");
}

// Kind 2 is a snapshot, kind 1 a plain list. The line is judged before it is squeezed or put in
// capitals, which is why a small rem, a leading blank or a second blank after REM gives a plain
// list. A directory before KOVA does so too, although snapshot_line accepts one.
TEST(ListKind, FromTheFirstLineAsStored) {
  struct Case { const char* line; int kind; };
  for (const Case& t : {Case{"REM Snapshot", 2}, Case{"REM x", 2}, Case{"KOVA P X R FOO.C 1", 2}, Case{"REM 1", 1},
                        Case{"REM  x", 1}, Case{"rem Snapshot", 1}, Case{"REM", 1}, Case{"REM ", 1},
                        Case{" REM x", 1}, Case{"KOVA P", 1}, Case{"C:\\KOVA P X R F 1", 1}, Case{"", 1}}) {
    EXPECT_EQ(list_kind(t.line), t.kind) << "\"" << t.line << "\"";
  }
}

// The file lists of one lookup at a time, on a disk of their own.
class ListFiles : public testing::Test {
 protected:
  // Adding a name again replaces its bytes; the case tables rely on this when they write list.lst
  // over and over.
  void file(const std::string& name, const std::string& bytes) { disk.add(name, bytes); }
  // Traces from now on, or not.
  void trace(bool on) { lists = std::make_unique<FileLists>(disk, on, lib_message, messages); }

  void snapshot_line(char* line) { lists->snapshot_line(line); }
  int scanline(FileList* list, char* line) { return lists->scanline(list, line); }
  int next_list_line(FileList* list, char* line) { return lists->next_list_line(list, line); }
  std::vector<std::string> raw_lines(const char* name);
  std::vector<std::string> meaningful_lines(const char* name, int* kind);
  // The word struct is needed because Outcome is defined further down. It must be complete before
  // determine is defined or called.
  struct Outcome determine(const std::string& spec, const char* library);

  FakeDisk disk;
  char lib_message[LIB_MESSAGE_SIZE] = "";
  RecordedMessages messages;
  // Held by pointer so that trace can put a new FileLists in its place, which also drops the state
  // of the former one. It comes after the members it refers to, so they are built before it and
  // destroyed after it.
  std::unique_ptr<FileLists> lists = std::make_unique<FileLists>(disk, false, lib_message, messages);
};

// A snapshot line needs a first word that ends in KOVA, then P, one word of free choice, R, and
// something after the R. That remainder replaces the line, so "KOVA P X R FOO.C 1.4" becomes
// "FOO.C 1.4"; a line of another form is emptied and reported.
TEST_F(ListFiles, SnapshotLinesStandForTheirRest) {
  struct Case { const char* line; const char* rest; };
  const Case cases[] = {
      {"C:\\TOOLS\\KOVA P X R FOO.C 1.4", "FOO.C 1.4"},
      {"KOVA P X R FOO.C 1.4", "FOO.C 1.4"},
      {"KOVA P LONG.WORD R @REL.LST", "@REL.LST"},
      {"XKOVA P X R A", "A"},
      {"ECHO OFF", ""},
      {"KOVA Q X R FOO.C 1", ""},
      {"KOVA P X S FOO.C 1", ""},
      {"KOVA P X", ""},            // the third word runs to the end
      {"KOVA P X R", ""},          // nothing after the R
      {"KOV P X R FOO.C 1", ""},   // the first word is too short
      {"KOVAX P X R FOO.C 1", ""},
  };
  for (const Case& t : cases) {
    // Emptied for each case, since a good line must leave no message and would otherwise show that
    // of the bad line before it.
    lib_message[0] = '\0';
    char line[LIST_LINE_SIZE];
    std::strcpy(line, t.line);
    snapshot_line(line);
    EXPECT_STREQ(line, t.rest) << t.line;
    // An empty rest in the table marks a bad line. The message must quote the line as it was
    // before snapshot_line emptied it, hence t.line and not line.
    EXPECT_EQ(lib_message, t.rest[0] ? "" : "Bad file-list/snapshot format: " + std::string(t.line) + "\n") << t.line;
  }
}

TEST_F(ListFiles, AnOverlongBadLineIsCutToFitTheMessage) {
  std::string bad = "ECHO " + std::string(250, 'Y');
  char line[LIST_LINE_SIZE];
  std::strcpy(line, bad.c_str());
  snapshot_line(line);
  std::string expected = "Bad file-list/snapshot format: " + bad.substr(0, 220) + "...\n";
  EXPECT_EQ(expected.size(), 255u);
  EXPECT_EQ(lib_message, expected);
}

// Every raw line of the list `name`, and what follows the last one.
std::vector<std::string> ListFiles::raw_lines(const char* name) {
  FileList list{};
  // A handle of -1 means the list is not open yet; the first scanline opens it by its name.
  list.handle = -1;
  std::strcpy(list.name, name);
  std::vector<std::string> lines;
  char line[LIST_LINE_SIZE];
  // The limit keeps a reader that never reports the end from hanging the test. The longest case
  // has 60 lines, so it cuts none.
  for (int i = 0; i < 100; ++i) {
    // Carriage returns after the bytes a read brings must not count.
    std::memset(line, '\r', sizeof line);
    int length = scanline(&list, line);
    // Just a negative length is the end; 0 is an empty raw line and belongs in the result.
    if (length < 0) break;
    EXPECT_EQ(line[length], '\0');
    // Built from the length and not from the NUL, so that NUL bytes within a line are kept.
    lines.emplace_back(line, static_cast<std::size_t>(length));
  }
  // A list that could not be opened still has its -1 and nothing to close.
  if (list.handle >= 0) disk.close(list.handle);
  return lines;
}

using Lines = std::vector<std::string>;

TEST_F(ListFiles, ScanlineReadsRawLines) {
  const std::string a254(254, 'a'), b255(255, 'b'), c300(300, 'c');
  // More than the reader takes from the file at once.
  std::string many_bytes;
  Lines many_lines;
  // Ten lines of 76 characters, fifty of 77 and 90 bytes of line ends make 4,700 bytes. CR alone
  // and CR LF take turns, so both forms must survive a refill.
  for (int i = 0; i < 60; ++i) {
    many_lines.push_back(std::to_string(i) + std::string(75, 'x'));
    many_bytes += many_lines.back() + (i % 2 ? "\r\n" : "\r");
  }
  // 2,047 is 8 times 255 plus 7, hence eight full lines and one of 7 characters. The CR is then
  // byte 2,047 counted from 0 and its LF byte 2,048, on either side of a 2,048-byte boundary.
  Lines long_line(8, std::string(255, 'd'));
  long_line.insert(long_line.end(), {std::string(7, 'd'), "next"});
  struct Case { const char* what; std::string bytes; Lines lines; };
  // A raw line holds at most 255 characters, so 300 come back as 255 and 45. After 254 characters
  // the CR is still met by the same call; after exactly 255 it is left for the next one, where it
  // ends an empty line.
  const Case cases[] = {
      {"CR LF, CR alone, a last line without CR", "one\r\ntwo\rthree", {"one", "two", "three"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"a LF elsewhere is data", "a\nb\r\n\nc", {"a\nb", "\nc"}},
      {"254 characters, then CR LF", a254 + "\r\nnext\r\n", {a254, "next"}},
      {"255 characters, then CR LF", b255 + "\r\nnext\r\n", {b255, "", "next"}},
      {"300 characters", c300 + "\r\nnext", {std::string(255, 'c'), std::string(45, 'c'), "next"}},
      {"Ctrl-Z ends the text", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z right after a CR", "one\r\x1a\ntwo", {"one"}},
      {"Ctrl-Z first", "\x1aone\r\n", {}},
      {"an empty file", "", {}},
      {"NUL bytes", std::string("a\0b\r\nc", 6), {std::string("a\0b", 3), "c"}},
      {"many lines", many_bytes, many_lines},
      {"2,047 characters, then CR LF", std::string(2047, 'd') + "\r\nnext", long_line},
  };
  for (const Case& t : cases) {
    // Written in small letters and read back in capitals: the case of a list's name does not
    // matter.
    file("list.lst", t.bytes);
    EXPECT_EQ(raw_lines("LIST.LST"), t.lines) << t.what;
  }
  // None of these lists, not even the empty one, may be taken for a missing list.
  EXPECT_EQ(lists->missing_list, std::string());
}

TEST_F(ListFiles, TheLfAfterACrThatEndsAReadIsConsumedToo) {
  file("list.lst", std::string(254, 'a') + "\r\nnext\r\n");
  FileList list{};
  list.handle = -1;
  std::strcpy(list.name, "list.lst");
  char line[LIST_LINE_SIZE];
  EXPECT_EQ(scanline(&list, line), 254);
  // 254 characters, the CR and the LF. Were the LF left unread, it would become the first
  // character of the next line, because a LF that follows no CR is data.
  EXPECT_EQ(list.position, 256);
  EXPECT_EQ(scanline(&list, line), 4);
  EXPECT_STREQ(line, "next");
  // 256 plus the four letters of next and its CR LF: the end of the file.
  EXPECT_EQ(list.position, 262);
  EXPECT_EQ(scanline(&list, line), -1);
  // The call that gives -1 also marks the list as ended.
  EXPECT_TRUE(list.ended);
  disk.close(list.handle);
}

TEST_F(ListFiles, AListThatCannotBeOpenedIsEmptyAndNamedOnce) {
  EXPECT_EQ(raw_lines("NONE.LST"), Lines{});
  EXPECT_STREQ(lists->missing_list, "NONE.LST");
  EXPECT_EQ(raw_lines("OTHER.LST"), Lines{});
  EXPECT_STREQ(lists->missing_list, "NONE.LST");  // the first stays
  disk.add_directory("sub");
  // Emptied by hand, because a name already recorded is not replaced; kovadate does the same at
  // the start of a lookup.
  lists->missing_list[0] = '\0';
  EXPECT_EQ(raw_lines("SUB"), Lines{});  // a directory is no list
  EXPECT_STREQ(lists->missing_list, "SUB");
}

TEST_F(ListFiles, ListNamesAreDosNames) {
  // The disk has a slash where the list's name below has a backslash, and the two must meet.
  file("sub/Rel.Lst", "x\r\n");
  EXPECT_EQ(raw_lines("SUB\\REL.LST"), Lines{"x"});
  EXPECT_EQ(raw_lines("C:SUB\\REL.LST"), Lines{"x"});  // the drive is passed over
}

// Every line next_list_line gives for the list `name`.
std::vector<std::string> ListFiles::meaningful_lines(const char* name, int* kind) {
  FileList list{};
  list.handle = -1;
  std::strcpy(list.name, name);
  std::vector<std::string> lines;
  char line[LIST_LINE_SIZE];
  // Lines without content are passed over inside next_list_line, so a length of 0 or less can only
  // mean the end. The count again guards against a list that does not end.
  for (int length; (length = next_list_line(&list, line)) > 0 && lines.size() < 100;) lines.push_back(line);
  *kind = list.kind;
  if (list.handle >= 0) disk.close(list.handle);
  return lines;
}

TEST_F(ListFiles, NextListLineProcessesEachLine) {
  struct Case { const char* what; std::string bytes; int kind; Lines lines; const char* message; };
  // In a plain list, comments that start with ! and blank lines vanish and the rest is squeezed
  // and put in capitals: "  foo.c\t\t4.2 " gives "FOO.C 4.2". A snapshot also drops lines that
  // begin with REM in either case, REMARK included, and reports what snapshot_line rejects. The
  // first line settles the kind for good, so a KOVA line further down a plain list comes back
  // whole.
  const Case cases[] = {
      {"plain", "! release 2\r\n  foo.c\t\t4.2 \r\n\r\n   \r\n@common.lst\r\n!FOO.C 9\r\n", 1,
       {"FOO.C 4.2", "@COMMON.LST"}, ""},
      {"snapshot", "REM snapshot of release 2\r\nrem a comment\r\nREMARK\r\nC:\\TOOLS\\kova p x r foo.c 1.4\r\n"
       "\t \r\n! comment\r\nECHO OFF\r\nKOVA P Y R @rel.lst\r\n", 2,
       {"FOO.C 1.4", "@REL.LST"}, "Bad file-list/snapshot format: ECHO OFF\n"},
      {"snapshot by a KOVA first line", "KOVA P X R FOO.C 2\r\n", 2, {"FOO.C 2"}, ""},
      {"a lower-case REM line makes a plain list", "rem snapshot\r\nKOVA P X R FOO.C 1.4\r\n", 1,
       {"REM SNAPSHOT", "KOVA P X R FOO.C 1.4"}, ""},
      {"an empty first line makes a plain list", "\r\nREM x\r\n", 1, {"REM X"}, ""},
  };
  for (const Case& t : cases) {
    lib_message[0] = '\0';
    file("list.lst", t.bytes);
    int kind = 0;
    EXPECT_EQ(meaningful_lines("LIST.LST", &kind), t.lines) << t.what;
    EXPECT_EQ(kind, t.kind) << t.what;
    EXPECT_STREQ(lib_message, t.message) << t.what;
  }
}

// The list must still get a kind, although there is no first line to judge it by.
TEST_F(ListFiles, AListThatCannotBeOpenedIsAPlainListWithoutLines) {
  int kind = 0;
  EXPECT_EQ(meaningful_lines("NONE.LST", &kind), Lines{});
  EXPECT_EQ(kind, 1);
}

struct Outcome {
  // 0 when a version was found. In the cases below -5 stands for a missing list, -6 for lists that
  // give no usable version and -7 for an illegal version text.
  int code;
  // Filled on failure too: "1.*.3" fails with -7 and still leaves a number to compare.
  std::string version;
  std::string spec;  // as determine_ver_num leaves it
  std::string missing;
  std::string message;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.code == b.code && a.version == b.version && a.spec == b.spec && a.missing == b.missing &&
         a.message == b.message;
}

// Lets a failed EXPECT_EQ print the five fields in readable form.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{" << o.code << ", \"" << o.version << "\", \"" << o.spec << "\", \"" << o.missing << "\", \""
             << o.message << "\"}";
}

// determine_ver_num of `spec` for the library `library`; the process must
// have every list closed afterwards, and list_depth be back at 0.
Outcome ListFiles::determine(const std::string& spec, const char* library) {
  char text[LIST_LINE_SIZE];
  // determine_ver_num rewrites its text in place, "  3 " to "3" and "@x" to "@X", so it gets a
  // copy, and the Outcome takes the text as it was left.
  std::strcpy(text, spec.c_str());
  VerNum result;
  int code = lists->determine_ver_num(text, library, &result);
  // Checked after failures as well: the cases of a test share one FileLists, so a handle left open
  // or a depth not taken back would carry over into the next lookup.
  EXPECT_EQ(disk.open_handles(), 0u) << spec;
  EXPECT_EQ(lists->list_depth, 0) << spec;
  return {code, format(result), text, lists->missing_list, lib_message};
}

// `n` components ".0", which change no version.
std::string zeros(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += ".0";
  return text;
}

struct Resolution {
  const char* what;
  // Name and bytes of the lists that exist for this case.
  std::vector<std::pair<std::string, std::string>> files;
  std::string spec;
  const char* library;
  Outcome outcome;
};

// A line that starts with @ is read as a nested list at once, while a text taken from a line for
// the library is resolved after the list's end. A text taken in the outer list wins over what a
// nested list gave, even with a lesser score: FOO.H 5 beats the FOO.C 4 of SUB.LST. Among nested
// lists the last one decides, even when it has no version.
TEST_F(ListFiles, DetermineVerNum) {
  // Lists are read at depths 0 to 3 and refused at 4. A, B, C and D in a chain therefore still
  // give version 4, while the @E in D is refused.
  const std::string nest = "File lists cannot be nested > 3 deep: ";
  // The scores fit a count of equal extension bytes after both extensions are padded with NULs to
  // three. Against C, an extension C gives 3, H and CL give 2, HL gives 1 and BAK gives 0. The
  // base names must be equal for a line to count, and on equal scores the later line wins: of
  // FOO.BAK 7, FOO.HL 8 and FOO.BAK 9 the result is 8.
  const Resolution cases[] = {
      {"a version text", {}, "2.*", "FOO.C", {0, "2.*", "2.*", "", ""}},
      {"an illegal one", {}, "1.*.3", "FOO.C", {-7, "-32767.*.3", "1.*.3", "", ""}},
      {"an empty one", {}, "", "FOO.C", {-7, "0", "", "", ""}},
      {"blanks around it are squeezed away", {}, "  3 ", "FOO.C", {0, "3", "3", "", ""}},
      {"a missing list", {}, "@x", "FOO.C", {-5, "0", "@X", "X", ""}},
      {"@ alone", {}, "@", "FOO.C", {-6, "0", "@", "", ""}},
      {"the line names a missing list", {{"rel.lst", "FOO.C @SUB.LST\r\n"}}, "@REL.LST", "FOO.C",
       {-5, "0", "@REL.LST", "SUB.LST", ""}},
      {"equal scores: the later line", {{"rel.lst", "FOO.C 1.1\r\nFOO.H 2.1\r\nFOO.C 1.3\r\n"}}, "@REL.LST", "FOO.C",
       {0, "1.3", "@REL.LST", "", ""}},
      {"3 beats 2", {{"rel.lst", "FOO.C 1.1\r\nFOO.H 2.1\r\n"}}, "@REL.LST", "FOO.C", {0, "1.1", "@REL.LST", "", ""}},
      {"2 and 2: the later", {{"rel.lst", "FOO.H 2.1\r\nFOO.CL 2.5\r\n"}}, "@REL.LST", "FOO.C",
       {0, "2.5", "@REL.LST", "", ""}},
      {"1 and 0", {{"rel.lst", "FOO.BAK 7\r\nFOO.HL 8\r\nFOO.BAK 9\r\n"}}, "@REL.LST", "FOO.C",
       {0, "8", "@REL.LST", "", ""}},
      {"another base name", {{"rel.lst", "FOOBAR.C 5\r\n"}}, "@REL.LST", "FOO.C", {-6, "0", "@REL.LST", "", ""}},
      {"a line with a directory", {{"rel.lst", "C:\\SRC\\FOO.C 1.2\r\n"}}, "@REL.LST", "FOO.C",
       {-6, "0", "@REL.LST", "", ""}},
      {"the library's own directory does not count", {{"rel.lst", "FOO.C 1.2\r\n"}}, "@REL.LST", "C:\\SRC\\FOO.C",
       {0, "1.2", "@REL.LST", "", ""}},
      {"no extension", {{"rel.lst", "MAKEFILE 2\r\nMAKEFILE.BAK 3\r\n"}}, "@REL.LST", "MAKEFILE",
       {0, "2", "@REL.LST", "", ""}},
      {"case, tabs and blanks", {{"rel.lst", "  foo.c\t \t 1.\t3 \r\n!FOO.C 9\r\n"}}, "@rel.lst", "FOO.C",
       {0, "1.3", "@REL.LST", "", ""}},
      {"an illegal version in the list", {{"rel.lst", "FOO.C 0.1\r\n"}}, "@REL.LST", "FOO.C",
       {-6, "-32767.1", "@REL.LST", "", ""}},
      {"a nested list", {{"rel.lst", "@SUB.LST\r\n"}, {"sub.lst", "FOO.C 2.1\r\n"}}, "@REL.LST", "FOO.C",
       {0, "2.1", "@REL.LST", "", ""}},
      {"a nested list goes on from the score reached",
       {{"rel.lst", "FOO.C 1\r\n@SUB.LST\r\n"}, {"sub.lst", "FOO.H 2\r\n"}}, "@REL.LST", "FOO.C",
       {0, "1", "@REL.LST", "", ""}},
      {"a taken text of its own wins over a nested list's",
       {{"rel.lst", "FOO.H 5\r\n@SUB.LST\r\n"}, {"sub.lst", "FOO.C 4\r\n"}}, "@REL.LST", "FOO.C",
       {0, "5", "@REL.LST", "", ""}},
      {"a nested list without a version empties the result",
       {{"rel.lst", "@SUB1\r\n@SUB2\r\n"}, {"sub1", "FOO.C 3\r\n"}, {"sub2", "BAR.C 4\r\n"}}, "@REL.LST", "FOO.C",
       {-6, "0", "@REL.LST", "", ""}},
      {"a taken text names a list, read from a score of -1",
       {{"rel.lst", "FOO.C @OLD.LST\r\n"}, {"old.lst", "FOO.BAK 1.9\r\n"}}, "@REL.LST", "FOO.C",
       {0, "1.9", "@REL.LST", "", ""}},
      {"a missing nested list", {{"rel.lst", "@NONE\r\nFOO.C 3\r\n"}}, "@REL.LST", "FOO.C",
       {0, "3", "@REL.LST", "", ""}},
      {"a missing nested list, and no version", {{"rel.lst", "@NONE\r\n"}}, "@REL.LST", "FOO.C",
       {-5, "0", "@REL.LST", "NONE", ""}},
      {"snapshot", {{"snap.bat", "REM snapshot\r\nrem\r\nC:\\TOOLS\\KOVA P X R FOO.C 1.4\r\nECHO OFF\r\n"}},
       "@SNAP.BAT", "FOO.C", {0, "1.4", "@SNAP.BAT", "", "Bad file-list/snapshot format: ECHO OFF\n"}},
      {"a list that names itself", {{"self", "@SELF\r\n"}}, "@SELF", "FOO.C",
       {-6, "-32767", "@SELF", "", nest + "\"@SELF\""}},
      {"a list that names itself as a version", {{"self", "FOO.C @SELF\r\n"}}, "@SELF", "FOO.C",
       {-6, "-32767", "@SELF", "", nest + "\"@SELF\""}},
      {"four lists in a chain", {{"a", "@B\r\n"}, {"b", "@C\r\n"}, {"c", "FOO.C @D\r\n"}, {"d", "FOO.C 4\r\n"}}, "@A",
       "FOO.C", {0, "4", "@A", "", ""}},
      {"five", {{"a", "@B\r\n"}, {"b", "@C\r\n"}, {"c", "FOO.C @D\r\n"}, {"d", "@E\r\n"}, {"e", "FOO.C 5\r\n"}},
       "@A", "FOO.C", {-6, "-32767", "@A", "", nest + "\"@E\""}},
      {"the library's base name begins with @", {{"rel.lst", "@FOO.C 3\r\n"}}, "@REL.LST", "@FOO.C",
       {0, "3", "@REL.LST", "", ""}},
      {"a drive before the list", {{"rel.lst", "FOO.C 6\r\n"}}, "@C:REL.LST", "FOO.C",
       {0, "6", "@C:REL.LST", "", ""}},
      {"a taken text of 81 characters", {{"rel.lst", "FOO.C 7" + zeros(40) + "\r\n"}}, "@REL.LST", "FOO.C",
       {0, "7", "@REL.LST", "", ""}},
  };
  for (const Resolution& t : cases) {
    for (const auto& [name, bytes] : t.files) file(name, bytes);
    // Just the message needs emptying here. The missing name is reset by the lookup itself: "@
    // alone" expects none right after "@x" has left X.
    lib_message[0] = '\0';
    EXPECT_EQ(determine(t.spec, t.library), t.outcome) << t.what;
    // Removed so that the next case finds its own lists and no others.
    for (const auto& f : t.files) disk.remove(f.first);
  }
}

TEST_F(ListFiles, ATakenTextTooLongIsRefusedNotCut) {
  // Cut to 81 characters, this spec would name version 1.2.
  std::string spec = "1.2" + zeros(39) + ".5";
  file("rel.lst", "FOO.C 3\r\nFOO.C " + spec + "\r\n");
  // The later line has the same score and would win if it were accepted, so 3 shows that it was
  // passed over.
  EXPECT_EQ(determine("@REL.LST", "FOO.C").version, "3");
  file("rel.lst", "FOO.C " + spec + "\r\n");
  EXPECT_EQ(determine("@REL.LST", "FOO.C").code, -6);
}

TEST_F(ListFiles, AListNameTooLongIsNotCut) {
  std::string name(81, 'L');
  file(name.substr(0, 80), "FOO.C 1\r\n");  // what a cut name would read
  file("rel.lst", "@" + name + "\r\n");
  // The refused name is not recorded as missing, so the code is -6 and not -5.
  EXPECT_EQ(determine("@REL.LST", "FOO.C"), (Outcome{-6, "0", "@REL.LST", "", ""}));
}

TEST_F(ListFiles, AnOverlongNestingLineIsCutToFitTheMessage) {
  // A to D use up the four levels that may be read, so this line in D is the one refused.
  std::string deep = "@" + std::string(240, 'D');
  file("a", "@B\r\n");
  file("b", "@C\r\n");
  file("c", "@D\r\n");
  file("d", deep + "\r\n");
  Outcome o = determine("@A", "FOO.C");
  EXPECT_EQ(o.code, -6);
  // 38 characters of introduction, a quote, 212 of the line, 3 dots and the closing quote make
  // 255.
  std::string expected = "File lists cannot be nested > 3 deep: \"" + deep.substr(0, 212) + "...\"";
  EXPECT_EQ(expected.size(), 255u);
  EXPECT_EQ(o.message, expected);
}

TEST_F(ListFiles, CyclesThroughManyListsEndAtTheDepthLimit) {
  // Every list names every list, the library's file and itself.
  for (char c : std::string("PQRST")) {
    std::string body;
    // Ten lines to a list, half of them nested lists and half texts to be taken for FOO.C, so both
    // ways of going deeper must count towards the limit.
    for (char d : std::string("PQRST")) body += std::string("@") + d + "\r\nFOO.C @" + d + "\r\n";
    file(std::string(1, c), body);
  }
  Outcome o = determine("@P", "FOO.C");
  EXPECT_EQ(o.code, -6);
  // The 40 characters are the introduction, the quote and the @; which list was refused last is
  // left open.
  EXPECT_EQ(o.message.substr(0, 40), "File lists cannot be nested > 3 deep: \"@");
}

TEST_F(ListFiles, TracesWithDebug) {
  file("rel.lst", "! release\r\nFOO.H 2\r\n@SUB\r\n");
  file("sub", "FOO.C 4\r\n");
  // Must come before the lookup, as it builds a new FileLists; the lists on the disk stay.
  trace(true);
  Outcome o;
  std::string out = reports_of(messages, [&] { o = determine("@rel.lst", "FOO.C"); });
  // The number in brackets is the depth. The comment line of REL.LST leaves no trace, and its
  // taken text 2 is resolved at depth 1 only after the end of the list, when SUB has long been
  // read.
  EXPECT_EQ(out,
            "[0]determine_ver_num(\"@REL.LST\", \"FOO.C\", )\n"
            "ParseName(\"FOO.C\", name=\"FOO\", ext=\"C\"\n"
            "File list = \"REL.LST\"\n"
            "len=7, line =\"FOO.H 2\"\n"
            "ParseName(\"FOO.H\", name=\"FOO\", ext=\"H\"\n"
            "len=4, line =\"@SUB\"\n"
            "[1]determine_ver_num(\"@SUB\", \"FOO.C\", )\n"
            "ParseName(\"FOO.C\", name=\"FOO\", ext=\"C\"\n"
            "File list = \"SUB\"\n"
            "len=7, line =\"FOO.C 4\"\n"
            "ParseName(\"FOO.C\", name=\"FOO\", ext=\"C\"\n"
            "len=-1, line =\"**EOF**\"\n"
            "[2]determine_ver_num(\"4\", \"FOO.C\", )\n"
            "[2]determine_ver_num returns (1)\n"
            "[1]determine_ver_num returns (3)\n"
            "len=-1, line =\"**EOF**\"\n"
            "[1]determine_ver_num(\"2\", \"FOO.C\", )\n"
            "[1]determine_ver_num returns (1)\n"
            "[0]determine_ver_num returns (3)\n");
  EXPECT_EQ(o.version, "2");
}

TEST_F(ListFiles, TheNestingRefusalTrace) {
  file("self", "@SELF\r\n");
  trace(true);
  std::string out = reports_of(messages, [&] { determine("@SELF", "FOO.C"); });
  // Compares just the deepest part of the trace: after the refusal at depth 4, the list at depth 3
  // is still read to its end before it returns.
  EXPECT_NE(out.find("len=5, line =\"@SELF\"\n[4]determine_ver_num(\"@SELF\", \"FOO.C\", )\n"
                     "[4]determine_ver_num returns error (2)\nlen=-1, line =\"**EOF**\"\n[3]determine_ver_num returns (3)\n"),
            std::string::npos)
      << out;
}

}  // namespace
