/*
 * Runs the name lookup against real files in a temporary directory, checking which on-disk
 * spelling a DOS-style name resolves to and which names are refused. Several tests put entries
 * that differ only in case side by side, so they need a case-sensitive file system. The plain
 * fixture works with listings that are not kept between lookups. The derived one turns keeping on,
 * and its tests show when a kept listing goes stale and what drops it.
 */
#include "dos/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_support.h"

namespace {

using dos::resolve;
using dos::resolve_for_create;
using dos::Want;
using testing_support::TempDir;
using testing_support::write_file;

class NamesTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string at(const std::string& rel) { return dir / rel; }
};

TEST_F(NamesTest, UpperCaseNameFindsLowerCaseFile) {
  write_file(at("main.c"), "x");
  EXPECT_EQ(resolve(at("MAIN.C"), Want::regular_file), at("main.c"));
}

TEST_F(NamesTest, BackslashSeparatesDirectoriesInAnyCase) {
  write_file(at("src/util.c"), "x");
  EXPECT_EQ(resolve(dir.path() + "\\SRC\\UTIL.C", Want::regular_file), at("src/util.c"));
  EXPECT_EQ(resolve(dir.path() + "/Src\\Util.C", Want::regular_file), at("src/util.c"));
}

TEST_F(NamesTest, ExactSpellingWinsThenFirstInByteOrder) {
  write_file(at("foo.c"), "1");
  write_file(at("FOO.C"), "2");
  write_file(at("Foo.c"), "3");
  EXPECT_EQ(resolve(at("Foo.c"), Want::regular_file), at("Foo.c"));
  EXPECT_EQ(resolve(at("fOO.C"), Want::regular_file), at("FOO.C"));  // 'F' < 'f'
}

TEST_F(NamesTest, RegularFileSearchSkipsDirectories) {
  mkdir(at("DATA").c_str(), 0755);
  EXPECT_FALSE(resolve(at("DATA"), Want::regular_file));
  EXPECT_EQ(resolve(at("data"), Want::directory), at("DATA"));
  write_file(at("data"), "file beside the directory");
  // Nothing is spelled "Data" exactly; of its variants "DATA" sorts first but is a directory, so
  // "data" wins.
  EXPECT_EQ(resolve(at("Data"), Want::regular_file), at("data"));
}

TEST_F(NamesTest, WildcardsAreOrdinaryCharacters) {
  write_file(at("foo.c"), "x");
  EXPECT_FALSE(resolve(at("FOO.*"), Want::anything));
  EXPECT_FALSE(resolve(at("F?O.C"), Want::anything));
  write_file(at("foo.c[2.*]"), "x");
  EXPECT_EQ(resolve(at("FOO.C[2.*]"), Want::anything), at("foo.c[2.*]"));
}

TEST_F(NamesTest, NamesThatNameNothing) {
  EXPECT_FALSE(resolve("", Want::anything));
  EXPECT_FALSE(resolve(at("missing"), Want::anything));
  EXPECT_FALSE(resolve(at("missing/x"), Want::anything));
  // The explicit length keeps the NUL inside the name; the bare literal would end at "a".
  EXPECT_FALSE(resolve(std::string_view("a\0b", 3), Want::anything));
  write_file(at("plain"), "x");
  EXPECT_FALSE(resolve(at("plain/x"), Want::anything));  // a file is no directory
}

TEST_F(NamesTest, RelativeNamesResolveFromTheCurrentDirectory) {
  write_file(at("sub/Readme.TXT"), "x");
  testing_support::ChangeDir cd(dir.path());
  EXPECT_EQ(resolve("SUB\\README.TXT", Want::regular_file), "sub/Readme.TXT");
  // Dot components stay in the path as typed, while the other names take their on-disk spelling.
  EXPECT_EQ(resolve(".\\sub\\..\\SUB\\readme.txt", Want::regular_file),
            "./sub/../sub/Readme.TXT");
}

TEST_F(NamesTest, CreateReplacesAnExistingFileInAnyCase) {
  write_file(at("OUT.BAT"), "old");
  EXPECT_EQ(resolve_for_create(at("out.bat")), at("OUT.BAT"));
}

TEST_F(NamesTest, CreateKeepsTheNameAsTypedInsideResolvedDirectories) {
  mkdir(at("Scripts").c_str(), 0755);
  EXPECT_EQ(resolve_for_create(dir.path() + "\\SCRIPTS\\Make.bat"), at("Scripts/Make.bat"));
  EXPECT_FALSE(resolve_for_create(at("nodir/x.bat")));
  // A name ending in a separator is refused before any directory is looked at.
  EXPECT_FALSE(resolve_for_create(at("x/")));
  EXPECT_FALSE(resolve_for_create(""));
}

TEST_F(NamesTest, WithoutTheCacheEveryLookupSeesTheDirectoryAsItIs) {
  // This miss reads the directory; the lookup after the write succeeds because that listing is
  // discarded first.
  EXPECT_FALSE(resolve(at("LATE"), Want::anything));
  write_file(at("late"), "x");
  EXPECT_EQ(resolve(at("LATE"), Want::anything), at("late"));
}

class CachedNamesTest : public NamesTest {
 protected:
  void SetUp() override { dos::cache_directories(true); }
  // The switch is global to the process, so it must go off again or later tests would see kept
  // listings.
  void TearDown() override { dos::cache_directories(false); }
};

TEST_F(CachedNamesTest, KeptListingsAnswerLaterLookups) {
  write_file(at("one"), "x");
  EXPECT_EQ(resolve(at("ONE"), Want::anything), at("one"));
  write_file(at("two"), "x");  // behind the cache's back
  // The lookup of "ONE" kept a listing taken before "two" existed.
  EXPECT_FALSE(resolve(at("TWO"), Want::anything));
  EXPECT_EQ(resolve(at("two"), Want::anything), at("two"));  // exact names need no listing
  dos::forget_directories();
  EXPECT_EQ(resolve(at("TWO"), Want::anything), at("two"));
}

TEST_F(CachedNamesTest, CreateSeesAFileMadeAfterTheDirectoryWasRead) {
  write_file(at("a"), "x");
  EXPECT_FALSE(resolve(at("B"), Want::anything));  // the directory is read now
  // resolve_for_create drops the directory's listing, so the lookup after the write reads it
  // afresh. A lookup of "B" between the two would keep a listing without "b" again.
  auto path = resolve_for_create(at("b"));
  ASSERT_TRUE(path);
  write_file(*path, "new");
  EXPECT_EQ(resolve(at("B"), Want::anything), at("b"));
}

}  // namespace
