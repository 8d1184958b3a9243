#include "make/timestamps/lookup_time.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_time.h"
#include "tests/support/arc_bytes.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::arc_member;
using testing_support::kArcEnd;
using testing_support::write_file;
using timestamps::FileTime;

// The time lookups of one run, in a directory of their own.
class LookupTime : public testing::Test {
 protected:
  struct Seen {
    bool found;
    FileTime time;
    std::string message;
    std::string out;  // what the lookup printed
  };
  Seen look_up(std::string name, const dos::Fetched& directory = {}) {
    Seen seen{};
    seen.out = reports_of(messages, [&] {
      timestamps::Lookup l = times.lookup_time(name.c_str(), name.c_str(), directory);
      seen.found = l.time.has_value();
      if (l.time) seen.time = *l.time;
      seen.message = l.message;
    });
    return seen;
  }
  void file(const std::string& name, const std::string& bytes, std::time_t when) {
    write_file(dir_ / name, bytes);
    testing_support::set_mtime(dir_ / name, when);
  }

  testing_support::TempDir dir_;
  testing_support::ChangeDir in_{dir_.path()};
  dos::FileSystem fs;
  dos::RecordedMessages messages;
  timestamps::TimeLookup times{fs, false, messages};
};

const std::time_t kNoon = testing_support::local_time(2020, 1, 1, 12, 0, 0);
const std::uint16_t kDate = dos::pack_date(2020, 1, 1);

TEST_F(LookupTime, TheFirstSourceThatAnswersGivesTheStamp) {
  file("tools.arc", arc_member("PARSE.C", dos::pack_date(1991, 3, 15), dos::pack_clock(10, 21, 34)) + kArcEnd, kNoon);
  file("foo.c", ".V,x,1 K 22-Jan-89,17:11:16\r\n", kNoon + 60);
  // A file of the whole name wins over the other forms: here a directory
  // has the archive's name.
  file("src.arc/main.c", "", kNoon + 120);
  file("lib.c[1]", "", kNoon + 180);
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

TEST_F(LookupTime, ADirectoryAnswerFetchedAheadIsNotAskedAgain) {
  file("foo.c", "", kNoon);
  Seen seen = look_up("FOO.C", dos::Fetched{true, dos::FileTime{7, 9}});
  EXPECT_EQ(seen.time.time, 7);
  EXPECT_EQ(seen.time.date, 9);
  // "No file" fetched ahead goes on to the archive and the library lookups.
  seen = look_up("FOO.C", dos::Fetched{true, std::nullopt});
  EXPECT_FALSE(seen.found);
  seen = look_up("NONE.ARC\\X", dos::Fetched{true, std::nullopt});
  EXPECT_EQ(seen.out, "could not open NONE.ARC\n");
}

}  // namespace
