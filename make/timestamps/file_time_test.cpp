/*
 * Checks the order and the text form of packed stamps against tables of small literal words, and
 * the two shared limit stamps against a real one.
 */
#include "make/timestamps/file_time.h"

#include <gtest/gtest.h>

namespace {

using timestamps::compare_time;
using timestamps::FileTime;

TEST(CompareTime, DateFirstThenTimeAsUnsignedNumbers) {
  struct Case {
    FileTime a, b;
    int expected;
  } cases[] = {
      {{5, 100}, {5, 100}, 0},
      {{0, 101}, {0xFFFF, 100}, 1},   // a later date with an earlier time is newer
      {{0xFFFF, 100}, {0, 101}, -1},
      {{7, 100}, {6, 100}, 1},
      {{0x8000, 100}, {0x7FFF, 100}, 1},  // unsigned: the top bit is no sign
      {{0, 0x8000}, {0, 0x7FFF}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_time(c.a, c.b), c.expected) << c.a.date << "/" << c.a.time;
    // Swapping the arguments must flip the sign, so each unequal row tests both directions and an
    // equal row must give 0 twice.
    EXPECT_EQ(compare_time(c.b, c.a), -c.expected);
  }
}

TEST(CompareTime, TheSharedStamps) {
  FileTime real{1, 33};
  FileTime top{0xFFFF, 0xFFFF};
  EXPECT_EQ(compare_time(real, timestamps::zero_time), 1);
  EXPECT_EQ(compare_time(timestamps::zero_time, timestamps::zero_time), 0);
  EXPECT_EQ(compare_time(timestamps::max_time, real), 1);
  // A stamp with all bits set ties with max_time and is not older than it.
  EXPECT_EQ(compare_time(timestamps::max_time, top), 0);
}

// The 2107 row is the last year seven bits can hold, 1980 + 127; its second 59 comes back as 58.
TEST(Readable, TheWordsAsADateAndATime) {
  struct Case {
    FileTime t;
    const char* expected;
  } cases[] = {
      {{dos::pack_clock(17, 11, 16), dos::pack_date(1989, 1, 22)}, "1989-01-22 17:11:16"},
      {{dos::pack_clock(0, 0, 0), dos::pack_date(1980, 1, 1)}, "1980-01-01 00:00:00"},
      {{dos::pack_clock(23, 59, 59), dos::pack_date(2107, 12, 31)}, "2107-12-31 23:59:58"},  // seconds halved
      {timestamps::zero_time, "no time stamp"},
  };
  for (const Case& c : cases) EXPECT_EQ(timestamps::readable(c.t), c.expected);
}

}  // namespace
