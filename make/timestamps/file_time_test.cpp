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
    EXPECT_EQ(compare_time(c.b, c.a), -c.expected);
  }
}

TEST(CompareTime, TheSharedStamps) {
  FileTime real{1, 33};
  FileTime top{0xFFFF, 0xFFFF};
  EXPECT_EQ(compare_time(real, timestamps::zero_time), 1);
  EXPECT_EQ(compare_time(timestamps::zero_time, timestamps::zero_time), 0);
  EXPECT_EQ(compare_time(timestamps::max_time, real), 1);
  EXPECT_EQ(compare_time(timestamps::max_time, top), 0);
}

}  // namespace
