#include "make/timestamps/arc_time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dos/real_disk.h"
#include "tests/oracle/arc_headers.h"
#include "tests/support/arc_bytes.h"
#include "tests/support/fake_disk.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace {

using testing_support::arc_header;
using testing_support::arc_member;
using testing_support::pack_date;
using testing_support::pack_clock;
using testing_support::kArcEnd;
using testing_support::FakeDisk;
using testing_support::RecordedMessages;
using testing_support::TempDir;

constexpr std::uint16_t kUntouched = 0xAAAA;

const std::uint16_t D1 = pack_date(1991, 3, 15), T1 = pack_clock(10, 21, 34);
const std::uint16_t D2 = pack_date(2050, 6, 30), T2 = pack_clock(18, 45, 10);
const std::uint16_t D3 = pack_date(1988, 7, 4), T3 = pack_clock(8, 0, 0);

struct Lookup {
  int result;
  std::uint16_t date, time;
  std::string out;   // what arc_time printed
  std::string name;  // the name as it was after the call
};

// arc_time of `name` through `arcs`, which says what it says to `messages`.
Lookup look_up(timestamps::ArcLookup& arcs, RecordedMessages& messages, const std::string& name) {
  std::vector<char> text(name.begin(), name.end());
  text.push_back('\0');
  Lookup l{0, kUntouched, kUntouched, "", ""};
  l.out = reports_of(messages, [&] { l.result = arcs.arc_time(text.data(), &l.time, &l.date); });
  l.name = text.data();
  return l;
}

// The archive lookups of one run, on a disk of their own.
class ArcTime : public testing::Test {
 protected:
  Lookup look_up(const std::string& name) { return ::look_up(arcs_, messages_, name); }
  void write_file(const std::string& name, const std::string& bytes) { disk_.add(name, bytes); }
  const unsigned char* arc_buffer() const { return arcs_.arc_buffer(); }

  FakeDisk disk_;
  RecordedMessages messages_;
  timestamps::ArcLookup arcs_{disk_, messages_};
};

// ... on the real disk, in a fresh directory: where what the disk holds
// (names as DOS finds them, directories, pipes) is the point.
class ArcTimeOnDisk : public testing::Test {
 protected:
  Lookup look_up(const std::string& name) { return ::look_up(arcs_, messages_, name); }

  TempDir dir_;
  testing_support::ChangeDir in_{dir_.path()};
  dos::RealDisk disk_{0};
  RecordedMessages messages_;
  timestamps::ArcLookup arcs_{disk_, messages_};
};

// Names that are not of the archive form: -1 at once, nothing opened (no
// archive exists, so an attempt would say "could not open").
TEST_F(ArcTime, NamesThatAreNotOfTheArchiveForm) {
  struct Case {
    const char* name;
    const char* out;
  } cases[] = {
      {"SRC\\MAIN.C", ""},                  // backslash at position 3
      {".ARC\\X", ""},                      // at position 4
      {"A.ARC\\", ""},                      // the backslash is the last character
      {"A.ARC\\X\\", ""},
      {"A.ARC", ""},                        // no backslash
      {"TOOLS\\SUB\\FILE.C", ""},           // TOOLS\SUB does not end in .ARC
      {"A.arc\\X", ""},                     // the suffix is compared exactly
      {".ARC/X", ""},                       // '/' at position 4
      {"A.ARC/", ""},
      {"A.ARC\\X", "could not open A.ARC\n"},  // at position 5: the archive form
      {"LIB\\B.ARC\\X", "could not open LIB\\B.ARC\n"},
      {"A.ARC\\B.ARC\\X", "could not open A.ARC\\B.ARC\n"},
      {"A.ARC/X", "could not open A.ARC\n"},  // '/' separates as a backslash does
      {"LIB/B.ARC\\X", "could not open LIB/B.ARC\n"},
      {"LIB\\B.ARC/X", "could not open LIB\\B.ARC\n"},
  };
  for (const Case& c : cases) {
    Lookup l = look_up(c.name);
    EXPECT_EQ(l.result, -1) << c.name;
    EXPECT_EQ(l.out, c.out) << c.name;
    EXPECT_EQ(l.name, c.name);
    EXPECT_EQ(l.date, kUntouched) << c.name;
    EXPECT_EQ(l.time, kUntouched) << c.name;
  }
}

// One archive A.ARC, one member asked for: the walk of the headers.
TEST_F(ArcTime, WalksTheHeaders) {
  const std::string x_y = arc_member("X", D1, T1) + arc_member("Y", D2, T2, "");
  const std::string old_members = arc_member("P", D3, T3, "abc", 1) + arc_member("Q", D3, T3, "", 1);
  struct Case {
    const char* what;
    std::string archive;
    const char* member;
    int result;
    std::uint16_t date, time;  // when found
    std::string out;
  } cases[] = {
      {"the first member", x_y + kArcEnd, "X", 0, D1, T1, ""},
      {"a member without data", x_y + kArcEnd, "Y", 0, D2, T2, ""},
      {"past method-1 headers between others",
       old_members + arc_member("X", D3, T3, "crunched", 8) + arc_member("R", D3, T3, "zz", 1) +
           arc_member("Y", D2, T2) + kArcEnd,
       "Y", 0, D2, T2, ""},
      {"a method-1 member", arc_member("X", D3, T3) + arc_member("OLD.C", D1, T1, "xy", 1) + kArcEnd, "OLD.C", 0,
       D1, T1, ""},
      {"a name stored in lower case", arc_member("parse.c", D1, T1) + kArcEnd, "PARSE.C", 0, D1, T1, ""},
      {"a name field with bytes after its NUL", arc_member(std::string("X\0JUNK", 6), D1, T1) + kArcEnd, "X", 0, D1,
       T1, ""},
      {"a name field of 13 bytes without a NUL", arc_member("ABCDEFGHIJKLM", D1, T1) + kArcEnd, "ABCDEFGHIJKLM", 0,
       D1, T1, ""},
      {"... is not a shorter name", arc_member("ABCDEFGHIJKLM", D1, T1) + kArcEnd, "ABCDEFGHIJKL", -1, 0, 0, ""},
      {"... nor a longer one", arc_member("ABCDEFGHIJKLM", D1, T1) + kArcEnd, "ABCDEFGHIJKLMN", -1, 0, 0, ""},
      {"only ASCII letters are folded", arc_member("CAF\xe9", D1, T1) + kArcEnd, "CAF\xc9", -1, 0, 0, ""},
      {"an absent member", x_y + kArcEnd, "Z", -1, 0, 0, ""},
      {"the end header alone", kArcEnd, "X", -1, 0, 0, ""},
      {"an end header with more after it", kArcEnd + arc_member("X", D1, T1), "X", -1, 0, 0, ""},
      {"cut at a header boundary", x_y, "Z", -1, 0, 0, "error reading A.ARC\n"},
      {"an empty file", "", "X", -1, 0, 0, "error reading A.ARC\n"},
      {"one byte", "\x1a", "X", -1, 0, 0, "error reading A.ARC\n"},
      {"not an archive", "int main;\n", "X", -1, 0, 0, "bad archive file, A.ARC\n"},
      {"a later header without its marker", arc_member("X", D1, T1) + "\x1b" + arc_member("Y", D2, T2).substr(1),
       "Y", -1, 0, 0, "bad archive file, A.ARC\n"},
      // The file ends inside a header: judged only when it reaches the time word.
      {"a header cut before its time word", arc_member("X", D1, T1).substr(0, 22), "X", -1, 0, 0,
       "error reading A.ARC\n"},
      {"a header cut in its name", arc_member("XY", D1, T1).substr(0, 4), "X", -1, 0, 0, "error reading A.ARC\n"},
      {"a header cut right after its time word", arc_member("X", D1, T1).substr(0, 23), "X", 0, D1, T1, ""},
      {"a stored size past the end", arc_header("X", 2, 100000, D1, T1) + "data" + arc_member("Y", D2, T2) + kArcEnd,
       "Y", -1, 0, 0, "error reading A.ARC\n"},
      // 32-bit offsets that would wrap around to the same or an earlier header.
      {"a stored size of minus 29", arc_header("X", 2, 0xFFFFFFE3, D1, T1) + kArcEnd, "Y", -1, 0, 0,
       "error reading A.ARC\n"},
      {"a stored size of minus 25, method 1", arc_header("X", 1, 0xFFFFFFE7, D1, T1) + kArcEnd, "Y", -1, 0, 0,
       "error reading A.ARC\n"},
      {"a stored size back to the first header",
       arc_member("X", D1, T1) + arc_header("Y", 2, 0xFFFFFFFFu - 33 - 29 + 1, D2, T2) + kArcEnd, "Z", -1, 0, 0,
       "error reading A.ARC\n"},
      {"the largest stored size", arc_header("X", 2, 0xFFFFFFFF, D1, T1) + kArcEnd, "Y", -1, 0, 0,
       "error reading A.ARC\n"},
  };
  for (const Case& c : cases) {
    write_file("A.ARC", c.archive);
    Lookup l = look_up(std::string("A.ARC\\") + c.member);
    EXPECT_EQ(l.result, c.result) << c.what;
    EXPECT_EQ(l.out, c.out) << c.what;
    EXPECT_EQ(l.name, std::string("A.ARC\\") + c.member) << c.what;
    EXPECT_EQ(l.date, c.result == 0 ? c.date : kUntouched) << c.what;
    EXPECT_EQ(l.time, c.result == 0 ? c.time : kUntouched) << c.what;
  }
}

TEST_F(ArcTimeOnDisk, TheArchiveIsFoundAsDosFindsIt) {
  testing_support::write_file("lib/sub/tools.arc", arc_member("X", D1, T1) + kArcEnd);
  Lookup l = look_up("LIB\\SUB\\TOOLS.ARC\\X");
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.date, D1);
  EXPECT_EQ(l.name, "LIB\\SUB\\TOOLS.ARC\\X");
}

TEST_F(ArcTime, TheMemberMayFollowASlash) {
  write_file("lib/tools.arc", arc_member("PARSE.C", D1, T1) + kArcEnd);
  for (const char* name : {"LIB/TOOLS.ARC/PARSE.C", "LIB\\TOOLS.ARC/PARSE.C", "LIB/TOOLS.ARC\\PARSE.C"}) {
    Lookup l = look_up(name);
    EXPECT_EQ(l.result, 0) << name;
    EXPECT_EQ(l.date, D1) << name;
    EXPECT_EQ(l.name, name);
  }
}

// Only a regular file is read as an archive: anything else could not be
// opened, and a pipe would wait for a writer for ever.
TEST_F(ArcTimeOnDisk, OnlyARegularFileIsAnArchive) {
  ASSERT_EQ(mkdir("A.ARC", 0755), 0);
  std::vector<std::string> archives{"A.ARC"};
  if (!testing_support::on_windows()) {  // a named pipe
    ASSERT_EQ(mkfifo("P.ARC", 0644), 0);
    archives.push_back("P.ARC");
  }
  for (const std::string& archive : archives) {
    Lookup l = look_up(archive + "\\X");
    EXPECT_EQ(l.result, -1);
    EXPECT_EQ(l.out, "could not open " + archive + "\n");
  }
}

// Each lookup reads its archive afresh; one buffer serves them all, and
// nothing an earlier header left in it decides a later lookup.
TEST_F(ArcTime, RepeatedLookupsShareTheBufferAndNothingElse) {
  write_file("A.ARC", arc_member("X", D1, T1) + arc_member("Y", D2, T2) + kArcEnd);
  EXPECT_EQ(look_up("A.ARC\\Y").date, D2);
  const unsigned char* buffer = arc_buffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(look_up("A.ARC\\X").date, D1);
  EXPECT_EQ(look_up("A.ARC\\Y").date, D2);

  // The same header, cut off in its size field, in another archive.
  write_file("B.ARC", arc_member("X", D1, T1).substr(0, 17));
  Lookup l = look_up("B.ARC\\X");
  EXPECT_EQ(l.result, -1);
  EXPECT_EQ(l.date, kUntouched);
  EXPECT_EQ(l.out, "error reading B.ARC\n");

  // The archive changed on disk between two lookups.
  write_file("A.ARC", arc_member("Y", D3, T3) + kArcEnd);
  EXPECT_EQ(look_up("A.ARC\\Y").date, D3);
  EXPECT_EQ(look_up("A.ARC\\X").result, -1);
  EXPECT_EQ(arc_buffer(), buffer);
}

}  // namespace

namespace {

// A random archive: members of a few names (in both cases, some more than
// once), now and then a damaged header, a stored size that points astray,
// a missing end or bytes cut off.  Some members are as large as the read
// buffer, so that headers lie across its windows and beyond them.
std::string random_archive(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kNames[] = {"A", "a", "B.C", "b.c", "LONGNAME.EXT", "ABCDEFGHIJKLM", "abcdefghijklm", "X"};
  std::string archive;
  for (int m = pick(8); m > 0; --m) {
    std::string name = kNames[pick(8)];
    auto date = static_cast<std::uint16_t>(pick(60000)), time = static_cast<std::uint16_t>(pick(60000));
    switch (pick(12)) {
      case 0: archive += '\x1b' + arc_member(name, date, time).substr(1); break;  // no marker
      case 1: archive += arc_header(name, 2, static_cast<std::uint32_t>(pick(pick(2) ? 100 : 9000)), date, time); break;  // size astray
      case 2: archive += arc_header(name, 2, 0xFFFFFFF0u, date, time); break;
      default: {
        std::size_t size = static_cast<std::size_t>(pick(6) ? pick(5) : 8100 + pick(200));
        archive += arc_member(name, date, time, std::string(size, 'd'), static_cast<unsigned char>(1 + pick(2)));
      }
    }
  }
  if (pick(4)) archive += kArcEnd;
  if (pick(5) == 0 && !archive.empty()) archive.resize(static_cast<std::size_t>(pick(static_cast<int>(archive.size()))));
  return archive;
}

// The index of an archive gives for every name what walking its headers
// from the start gives, however many lookups it serves, and an archive
// rewritten between two lookups is read again.
TEST_F(ArcTime, TheIndexGivesWhatAWalkOfTheHeadersGives) {
  std::mt19937 rng(20261214);
  static const char* const kAsked[] = {"A", "B.C", "b.C", "LONGNAME.EXT", "ABCDEFGHIJKLM", "ABCDEFGHIJKL", "X", "NONE"};
  for (int i = 0; i < 1000; ++i) {
    for (const char* file : {"A.ARC", "B.ARC"}) write_file(file, random_archive(rng));
    for (int k = 0; k < 6; ++k) {
      std::string name = std::string(rng() % 2 ? "A.ARC\\" : "b.arc/") + kAsked[rng() % 8];
      name = text::upper_cased(name);
      Lookup indexed = look_up(name);
      RecordedMessages plain_messages;
      std::uint16_t time = kUntouched, date = kUntouched;
      int plain = oracle::plain_arc_time(disk_, plain_messages, name, &time, &date);
      ASSERT_EQ(indexed.result, plain) << i << " " << name;
      ASSERT_EQ(indexed.out, plain_messages.reports) << i << " " << name;
      ASSERT_EQ(indexed.date, date) << i << " " << name;
      ASSERT_EQ(indexed.time, time) << i << " " << name;
    }
  }
}

}  // namespace
