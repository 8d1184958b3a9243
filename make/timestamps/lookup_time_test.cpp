#include "make/timestamps/lookup_time.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_time.h"
#include "tests/support/arc_bytes.h"
#include "tests/support/fake_disk.h"
#include "tests/support/recorded_messages.h"

namespace {

using testing_support::arc_member;
using testing_support::kArcEnd;
using timestamps::FileTime;

// The time lookups of one run, on a disk of their own.
class LookupTime : public testing::Test {
 protected:
  struct Seen {
    bool found;
    FileTime time;
    std::string message;
    std::string out;  // what the lookup printed
  };
  // The lookup of `name`, whose spelling in the makefile is `spelling`
  // (the name itself when none is given).
  Seen look_up(std::string name, std::string spelling = "") {
    if (spelling.empty()) spelling = name;
    Seen seen{};
    seen.out = reports_of(messages, [&] {
      timestamps::Lookup l = times.lookup_time(name.c_str(), spelling.c_str());
      seen.found = l.time.has_value();
      if (l.time) seen.time = *l.time;
      seen.message = l.message;
    });
    return seen;
  }
  // A file of `bytes` under `name`, made at 12:`minute` on 1 January 2020.
  void file(const std::string& name, const std::string& bytes, int minute) {
    disk.add(name, bytes, FileTime{dos::pack_clock(12, minute, 0), kDate});
  }

  static constexpr std::uint16_t kDate = dos::pack_date(2020, 1, 1);
  testing_support::FakeDisk disk;
  testing_support::RecordedMessages messages;
  timestamps::TimeLookup times{disk, false, messages};
};

TEST_F(LookupTime, TheFirstSourceThatAnswersGivesTheStamp) {
  file("tools.arc", arc_member("PARSE.C", dos::pack_date(1991, 3, 15), dos::pack_clock(10, 21, 34)) + kArcEnd, 0);
  file("foo.c", ".V,x,1 K 22-Jan-89,17:11:16\r\n", 1);
  // A file of the whole name wins over the other forms: here a directory
  // has the archive's name.
  file("src.arc/main.c", "", 2);
  file("lib.c[1]", "", 3);
  struct Case {
    const char* name;
    bool found;
    FileTime time;
    const char* message;
  } cases[] = {
      {"FOO.C", true, {dos::pack_clock(12, 1, 0), kDate}, ""},
      {"SRC.ARC\\MAIN.C", true, {dos::pack_clock(12, 2, 0), kDate}, ""},
      {"LIB.C[1]", true, {dos::pack_clock(12, 3, 0), kDate}, ""},
      {"TOOLS.ARC\\PARSE.C", true, {dos::pack_clock(10, 21, 34), dos::pack_date(1991, 3, 15)}, ""},
      {"TOOLS.ARC/PARSE.C", true, {dos::pack_clock(10, 21, 34), dos::pack_date(1991, 3, 15)}, ""},
      {"FOO.C[1]", true, {dos::pack_clock(17, 11, 16), dos::pack_date(1989, 1, 22)}, ""},
      {"FOO.C[2]", false, {}, "Version 2 not found in FOO.C (last ancestor found is 1)"},
      {"MISSING.H", false, {}, ""},  // no library reference: nothing to say
  };
  for (const Case& c : cases) {
    Seen seen = look_up(c.name);
    EXPECT_EQ(seen.found, c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(seen.time.time, c.time.time) << c.name;
      EXPECT_EQ(seen.time.date, c.time.date) << c.name;
    }
    EXPECT_EQ(seen.message, c.message) << c.name;
    EXPECT_EQ(seen.out, "") << c.name;
  }
}

// The directory is asked for the name as the makefile spells it, so that
// its own spelling is found first; the archives and the libraries for the
// name upper-cased, as their messages show it.
TEST_F(LookupTime, TheDirectoryIsAskedForTheSpellingTheOthersForTheName) {
  file("foo.c", "", 5);
  Seen seen = look_up("FOO.C", "foo.c");
  EXPECT_EQ(seen.time.time, dos::pack_clock(12, 5, 0));
  EXPECT_EQ(disk.stamps_asked, std::vector<std::string>{"foo.c"});
  seen = look_up("NONE.ARC\\X", "none.arc/x");
  EXPECT_FALSE(seen.found);
  EXPECT_EQ(seen.out, "could not open NONE.ARC\n");
  seen = look_up("FOO.C[1]", "foo.c[1]");
  EXPECT_EQ(seen.message, "File FOO.C is not a KOVA library");
  EXPECT_EQ(disk.stamps_asked, (std::vector<std::string>{"foo.c", "none.arc/x", "foo.c[1]", "FOO.C"}));
}

}  // namespace
