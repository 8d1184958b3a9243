#include "dos/real_disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_time.h"
#include "dos/file_system.h"
#include "dos/files.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace {

using testing_support::local_time;
using testing_support::set_mtime;
using testing_support::TempDir;
using testing_support::write_file;

dos::FileTime stamp(std::time_t when) {
  dos::FileTime t;
  dos::pack_time(when, &t.time, &t.date);
  return t;
}

// Whatever the fetch threads, the disk answers as the file system does;
// names named ahead and names not named alike, and the file system may be
// asked for anything else between the two.
TEST(RealDisk, StampsNamedAheadAreWhatTheFileSystemSays) {
  TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string name = "f" + std::to_string(i) + ".c";
    if (i % 3) write_file(dir / name, "");
    if (i % 3) set_mtime(dir / name, local_time(2000, 1, 1, 0, 0, 0) + 2 * i);
    names.push_back(dir / (i % 2 ? name : text::upper_cased(name)));
    names.push_back(dir / ("sub/../" + name));
  }
  write_file(dir / "sub/x", "");
  dos::FileSystem fs;
  for (int threads : {0, 1, 4}) {
    dos::RealDisk disk(threads);
    for (std::size_t i = 0; i < names.size(); i += 2) disk.prefetch(names[i].c_str());
    int handle = disk.open_read(dir / "F1.C");  // while the fetch may be under way
    EXPECT_GE(handle, 0);
    disk.close(handle);
    for (const std::string& name : names) EXPECT_EQ(disk.stamp_of(name), fs.stamp_of(name)) << name << ", " << threads;
  }
}

// A stamp fetched ahead is what the directory said when it was fetched;
// once a file is begun, every name that may find it is looked up afresh,
// and finds the new file (as typed, or as the entry it is to take).
TEST(RealDisk, AFileBegunIsLookedUpAfreshUnderEveryNameThatMayFindIt) {
  SKIP_ON_WINDOWS("nothing is fetched ahead on Windows: every name is asked when it is wanted");
  TempDir dir;
  const std::time_t then = local_time(2001, 2, 3, 4, 5, 6);
  for (const char* name : {"out.bat", "other.c"}) {
    write_file(dir / name, "old");
    set_mtime(dir / name, then);
  }
  write_file(dir / "sub/x", "");
  dos::RealDisk disk(2);
  const std::vector<std::string> names = {dir / "OUT.BAT", dir / "sub/../out.bat", dir / "Other.C"};
  for (const std::string& name : names) disk.prefetch(name.c_str());
  EXPECT_EQ(disk.stamp_of(names[0]), stamp(then));  // the fetch is over now
  set_mtime(dir / "other.c", then + 60);
  EXPECT_EQ(disk.stamp_of(names[2]), stamp(then));  // as fetched
  auto made = disk.begin_replace(dir / "out.BAT", {});
  ASSERT_TRUE(made);
  set_mtime("/proc/self/fd/" + std::to_string(made->handle), then + 120);
  for (const std::string& name : {names[0], names[1]}) EXPECT_EQ(disk.stamp_of(name), stamp(then + 120)) << name;
  EXPECT_EQ(disk.stamp_of(names[2]), stamp(then));
  disk.close(made->handle);
  disk.abandon_replace(*made);
}

// Names named ahead must stay as they are for as long as the disk lives:
// the disk answers for the name's bytes, whoever asks.
TEST(RealDisk, TheNameAskedIsTheNameNamedAhead) {
  TempDir dir;
  write_file(dir / "a.c", "");
  set_mtime(dir / "a.c", local_time(2002, 3, 4, 5, 6, 8));
  dos::RealDisk disk(1);
  std::string name = dir / "A.C";
  disk.prefetch(name.c_str());
  EXPECT_EQ(disk.stamp_of(std::string(name)), stamp(local_time(2002, 3, 4, 5, 6, 8)));
  EXPECT_FALSE(disk.stamp_of(dir / "B.C"));
}

}  // namespace
