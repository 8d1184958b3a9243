#include "dos/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/names.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::local_time;
using testing_support::TempDir;
using testing_support::write_file;

std::uint16_t dos_date(int y, int m, int d) { return static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d); }
std::uint16_t dos_time(int h, int mi, int s) { return static_cast<std::uint16_t>((h << 11) | (mi << 5) | (s / 2)); }

TEST(PackTime, PacksLocalTimeWithSecondsHalved) {
  struct Case { int y, mo, d, h, mi, s; };
  for (Case c : {Case{1989, 1, 22, 17, 11, 16}, Case{1980, 1, 1, 0, 0, 0}, Case{2026, 12, 13, 23, 59, 59},
                 Case{2107, 12, 31, 23, 59, 58}, Case{2000, 2, 29, 12, 30, 1}}) {
    std::uint16_t t = 1, d = 1;
    dos::pack_time(local_time(c.y, c.mo, c.d, c.h, c.mi, c.s), &t, &d);
    EXPECT_EQ(d, dos_date(c.y, c.mo, c.d)) << c.y;
    EXPECT_EQ(t, dos_time(c.h, c.mi, c.s)) << c.y;
  }
}

TEST(PackTime, ClampsWhatThePackedFormCannotHold) {
  std::uint16_t t, d;
  dos::pack_time(local_time(1979, 12, 31, 23, 59, 59), &t, &d);
  EXPECT_EQ(d, dos_date(1980, 1, 1));
  EXPECT_EQ(t, 0);
  dos::pack_time(0, &t, &d);
  EXPECT_EQ(d, dos_date(1980, 1, 1));
  dos::pack_time(local_time(2108, 1, 1, 0, 0, 0), &t, &d);
  EXPECT_EQ(d, dos_date(2107, 12, 31));
  EXPECT_EQ(t, dos_time(23, 59, 58));
}

TEST(FindFirst, GivesThePackedModificationTimeOfARegularFile) {
  TempDir dir;
  write_file(dir / "defs.h", "");
  testing_support::set_mtime(dir / "defs.h", local_time(1995, 6, 7, 8, 9, 10));
  std::uint16_t t = 0, d = 0;
  ASSERT_TRUE(dos::find_first(dir / "DEFS.H", &t, &d));
  EXPECT_EQ(d, dos_date(1995, 6, 7));
  EXPECT_EQ(t, dos_time(8, 9, 10));
}

TEST(FindFirst, FindsNoDirectoryAndWritesNothingOnFailure) {
  TempDir dir;
  mkdir((dir / "obj").c_str(), 0755);
  std::uint16_t t = 7, d = 9;
  EXPECT_FALSE(dos::find_first(dir / "OBJ", &t, &d));
  EXPECT_FALSE(dos::find_first(dir / "none", &t, &d));
  EXPECT_EQ(t, 7);
  EXPECT_EQ(d, 9);
}

TEST(OpenRead, OpensInAnyCaseButNeverADirectory) {
  TempDir dir;
  write_file(dir / "Data.Bin", std::string("a\0b\r\n", 5));
  int h = dos::open_read(dir / "DATA.BIN");
  ASSERT_GE(h, 0);
  char buf[16];
  EXPECT_EQ(dos::read(h, buf, sizeof buf), 5);  // bytes as stored
  EXPECT_TRUE(dos::seek(h, 2));
  EXPECT_EQ(dos::read(h, buf, 1), 1);
  EXPECT_EQ(buf[0], 'b');
  EXPECT_FALSE(dos::seek(h, -1));
  EXPECT_TRUE(dos::close(h));

  mkdir((dir / "sub").c_str(), 0755);
  errno = 0;
  EXPECT_EQ(dos::open_read(dir / "SUB"), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(dos::open_read(dir / "missing"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Create, EmptiesTheExistingFileInAnyCase) {
  TempDir dir;
  write_file(dir / "NEW.TXT", "old content");
  int h = dos::create(dir / "new.txt");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::write(h, "xy", 2), 2);
  dos::close(h);
  EXPECT_EQ(testing_support::read_file(dir / "NEW.TXT"), "xy");
  EXPECT_FALSE(testing_support::file_exists(dir / "new.txt"));
}

TEST(FileId, TellsTheSameFileHoweverSpelled) {
  TempDir dir;
  write_file(dir / "a.txt", "x");
  write_file(dir / "b.txt", "x");
  ASSERT_EQ(symlink((dir / "a.txt").c_str(), (dir / "link").c_str()), 0);
  EXPECT_EQ(dos::file_id(dir / "A.TXT"), dos::file_id(dir / "link"));
  EXPECT_NE(dos::file_id(dir / "A.TXT"), dos::file_id(dir / "b.txt"));
  int h = dos::open_read(dir / "a.txt");
  EXPECT_EQ(dos::file_id(h), dos::file_id(dir / "LINK"));
  dos::close(h);
  EXPECT_FALSE(dos::file_id(dir / "none"));
}

}  // namespace
