/*
 * Checks how moments become the DOS date and time words, and how reads and seeks behave on a real
 * file and on a pipe. The packing tests go first through pack_time, whose result depends on the
 * local zone, then through pack_local_time, which takes the clock fields directly. The handle
 * tests get their descriptors from the system's own calls and then work on them with the dos
 * functions.
 */
#include "dos/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "dos/dos_time.h"
#include "tests/support/test_support.h"

namespace {

using dos::pack_clock;
using dos::pack_date;
using testing_support::local_time;
using testing_support::TempDir;
using testing_support::write_file;

TEST(PackTime, PacksLocalTimeWithSecondsHalved) {
  struct Case { int y, mo, d, h, mi, s; };
  for (Case c : {Case{1989, 1, 22, 17, 11, 16}, Case{1980, 1, 1, 0, 0, 0}, Case{2026, 12, 13, 23, 59, 59},
                 Case{2107, 12, 31, 23, 59, 58}, Case{2000, 2, 29, 12, 30, 1}}) {
    // Starting at 1 exposes a word that is not written: midnight packs to 0, which a zeroed
    // variable would match by accident.
    std::uint16_t t = 1, d = 1;
    dos::pack_time(local_time(c.y, c.mo, c.d, c.h, c.mi, c.s), &t, &d);
    EXPECT_EQ(d, pack_date(c.y, c.mo, c.d)) << c.y;
    EXPECT_EQ(t, pack_clock(c.h, c.mi, c.s)) << c.y;
  }
  // The loop expects what pack_date and pack_clock give, so plain shifts pin the bit layout
  // itself: 2020 is stored as 40 years after 1980, and 57 seconds as 57 / 2 = 28.
  EXPECT_EQ(pack_date(2020, 1, 1), (40 << 9) | (1 << 5) | 1);
  EXPECT_EQ(pack_clock(12, 34, 57), (12 << 11) | (34 << 5) | 28);
}

TEST(PackTime, ClampsWhatThePackedFormCannotHold) {
  std::uint16_t t, d;
  dos::pack_time(local_time(1979, 12, 31, 23, 59, 59), &t, &d);
  EXPECT_EQ(d, pack_date(1980, 1, 1));
  EXPECT_EQ(t, 0);
  // Moment 0 is the start of 1970 in UTC; its local date is before 1980 in every zone.
  dos::pack_time(0, &t, &d);
  EXPECT_EQ(d, pack_date(1980, 1, 1));
  dos::pack_time(local_time(2108, 1, 1, 0, 0, 0), &t, &d);
  EXPECT_EQ(d, pack_date(2107, 12, 31));
  EXPECT_EQ(t, pack_clock(23, 59, 58));
}

// The one clamp of every system, straight from the date and time shown.
TEST(PackTime, TheLocalDateAndTimeAreClampedToTheYearsOfTheWords) {
  // The whole stamp is clamped, not just the year: noon on a June day of year 1 becomes midnight
  // on 1980-01-01. Second 60 must pack as 59 does, to 29 and not 30.
  struct Case {
    int y, mo, d, h, mi, s;
    std::uint16_t date, time;
  } cases[] = {
      {1979, 12, 31, 23, 59, 59, pack_date(1980, 1, 1), pack_clock(0, 0, 0)},
      {1, 6, 15, 12, 0, 0, pack_date(1980, 1, 1), pack_clock(0, 0, 0)},
      {1980, 1, 1, 0, 0, 1, pack_date(1980, 1, 1), pack_clock(0, 0, 0)},
      {1986, 10, 5, 14, 3, 7, pack_date(1986, 10, 5), pack_clock(14, 3, 6)},
      {2016, 12, 31, 23, 59, 60, pack_date(2016, 12, 31), pack_clock(23, 59, 59)},  // a leap second
      {2107, 12, 31, 23, 59, 59, pack_date(2107, 12, 31), pack_clock(23, 59, 58)},
      {2108, 1, 1, 0, 0, 0, pack_date(2107, 12, 31), pack_clock(23, 59, 58)},
      {30000, 1, 1, 0, 0, 0, pack_date(2107, 12, 31), pack_clock(23, 59, 58)},
  };
  for (const Case& c : cases) {
    std::uint16_t t = 1, d = 1;
    dos::pack_local_time(c.y, c.mo, c.d, c.h, c.mi, c.s, &t, &d);
    EXPECT_EQ(d, c.date) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(t, c.time) << c.y << "-" << c.mo << "-" << c.d;
  }
}

TEST(Files, ReadSeekAndReadFull) {
  TempDir dir;
  write_file(dir / "data", "0123456789");
  int h = ::open((dir / "data").c_str(), O_RDONLY);
  ASSERT_GE(h, 0);
  char buf[16];
  EXPECT_TRUE(dos::seek(h, 2));
  EXPECT_EQ(dos::read(h, buf, 1), 1);
  EXPECT_EQ(buf[0], '2');
  // A refused seek must leave the position at 3, so that the next read yields "3456789", 7 bytes.
  EXPECT_FALSE(dos::seek(h, -1));
  int error = -1;
  EXPECT_EQ(dos::read_full(h, buf, sizeof buf, &error), 7u);  // until the end of the file
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(dos::close(h));
}

TEST(Files, ReadFullTakesEveryPieceOfAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(dos::write(fds[1], "abc", 3), 3);
  char buf[8];
  int error = -1;
  // A pipe gives what has come so far; read_full waits for the rest.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dos::write(fds[1], "defgh", 5);
  });
  // Must return once 8 bytes are there: the write end is still open, so no end of file would stop
  // a longer read.
  EXPECT_EQ(dos::read_full(fds[0], buf, 8, &error), 8u);
  // The thread uses fds[1], so it has to end before the descriptors are closed.
  writer.join();
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");
  EXPECT_EQ(error, 0);
  dos::close(fds[0]);
  dos::close(fds[1]);
  EXPECT_EQ(dos::read_full(fds[0], buf, 8, &error), 0u);  // a closed handle
  EXPECT_EQ(error, EBADF);
}

}  // namespace
