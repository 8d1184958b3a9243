/*
 * Exercises name lookup, file identity, reading, removal, fetching ahead and replacement against
 * real directories, pipes and links. The fixture holds a temporary directory and one file system,
 * and its tests run once per listing mode; the plain tests at the end build their own file systems
 * to show where the modes differ. A test lays out files, looks them up in another spelling and
 * checks the path, stamp, handle or errno that comes back. Replacements go through begin, write,
 * close, then finish or abandon, in that order. Since kept listings do not notice outside changes,
 * a test that alters a directory after a lookup calls forget_directories before it relies on the
 * change.
 */
#include "dos/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "dos/dos_time.h"
#include "dos/files.h"
#include "dos/stamp_fetcher.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace {

using dos::Want;
using testing_support::file_exists;
using testing_support::local_time;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Names are resolved alike whether listings are kept (dosmake) or every
// lookup reads afresh (kelpa, delbat): every test of names runs both ways.
class NamesTest : public ::testing::TestWithParam<bool> {
 protected:
  TempDir dir;
  // Members are destroyed in reverse order, so the file system goes before the directory it has
  // been reading.
  dos::FileSystem fs{GetParam()};
  std::string at(const std::string& rel) { return dir / rel; }
  std::optional<std::string> resolve(const std::string& name, Want want) { return fs.resolve(name, want); }
  // Where a file created as `name` lands: the path of the entry the new
  // (empty) file takes, or nothing.
  std::optional<std::string> create(const std::string& name) {
    // Nothing is on the keep list, so a refusal here comes from the name or its directory, not
    // from a protected file.
    auto created = fs.begin_replace(name, {});
    if (!created) return std::nullopt;
    // The handle has to be closed before finish_replace, which may rename the file.
    dos::close(created->handle);
    if (!fs.finish_replace(*created)) return std::nullopt;
    // This is the path after case matching and link following, so tests can compare it with the
    // spelling on disk rather than the one they passed.
    return created->target_path;
  }
};

// Bool() supplies false and true, so each TEST_P below runs twice; the suites declared with TEST
// choose their mode themselves.
INSTANTIATE_TEST_SUITE_P(ListingsKeptOrNot, NamesTest, ::testing::Bool());

TEST_P(NamesTest, UpperCaseNameFindsLowerCaseFile) {
  write_file(at("main.c"), "x");
  EXPECT_EQ(resolve(at("MAIN.C"), Want::regular_file), at("main.c"));
}

TEST_P(NamesTest, BackslashSeparatesDirectoriesInAnyCase) {
  write_file(at("src/util.c"), "x");
  EXPECT_EQ(resolve(dir.path() + "\\SRC\\UTIL.C", Want::regular_file), at("src/util.c"));
  EXPECT_EQ(resolve(dir.path() + "/Src\\Util.C", Want::regular_file), at("src/util.c"));
}

// All three spellings are written before the first lookup, so a kept listing contains them all.
// "fOO.C" matches none exactly and falls to byte order: "FOO.C" comes before "Foo.c" because 'O'
// (0x4F) is less than 'o' (0x6F), and both come before "foo.c".
TEST_P(NamesTest, ExactSpellingWinsThenFirstInByteOrder) {
  SKIP_ON_WINDOWS("names that differ only in case are one file on Windows");
  write_file(at("foo.c"), "1");
  write_file(at("FOO.C"), "2");
  write_file(at("Foo.c"), "3");
  EXPECT_EQ(resolve(at("Foo.c"), Want::regular_file), at("Foo.c"));
  EXPECT_EQ(resolve(at("fOO.C"), Want::regular_file), at("FOO.C"));  // 'F' < 'f'
}

TEST_P(NamesTest, TheKindDecidesAmongTheSpellings) {
  mkdir(at("DATA").c_str(), 0755);
  // Even an exact spelling is passed over when the entry is of the wrong kind.
  EXPECT_FALSE(resolve(at("DATA"), Want::regular_file));
  EXPECT_EQ(resolve(at("data"), Want::directory), at("DATA"));
  SKIP_ON_WINDOWS("a file and a directory whose names differ only in case");
  write_file(at("data"), "file beside the directory");
  fs.forget_directories();  // kept listings expect no change behind their back
  // "Data" fits both "DATA" and "data" but equals neither. Asking for a regular file or a
  // non-directory rules out the directory, although it is first in byte order.
  EXPECT_EQ(resolve(at("Data"), Want::regular_file), at("data"));
  EXPECT_EQ(resolve(at("Data"), Want::not_directory), at("data"));
  EXPECT_EQ(resolve(at("Data"), Want::anything), at("DATA"));  // 'D' < 'd'
}

TEST_P(NamesTest, LinksAreFollowed) {
  SKIP_ON_WINDOWS("symbolic links, which Windows gives only to administrators");
  write_file(at("real.c"), "x");
  mkdir(at("realdir").c_str(), 0755);
  ASSERT_EQ(symlink("real.c", at("link.c").c_str()), 0);
  ASSERT_EQ(symlink("realdir", at("linkdir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", at("dangling").c_str()), 0);
  write_file(at("realdir/in.h"), "x");
  // The answer is the path of the link itself, not of "real.c"; only the kind of the entry is
  // judged by what the link leads to.
  EXPECT_EQ(resolve(at("LINK.C"), Want::regular_file), at("link.c"));
  EXPECT_EQ(resolve(at("LINKDIR\\IN.H"), Want::regular_file), at("linkdir/in.h"));
  EXPECT_FALSE(resolve(at("LINKDIR"), Want::regular_file));
  // A dangling link counts as no entry at all, even when any kind would do.
  EXPECT_FALSE(resolve(at("DANGLING"), Want::anything));
}

TEST_P(NamesTest, WildcardsAreOrdinaryCharacters) {
  write_file(at("foo.c"), "x");
  EXPECT_FALSE(resolve(at("FOO.*"), Want::anything));
  EXPECT_FALSE(resolve(at("F?O.C"), Want::anything));
  SKIP_ON_WINDOWS("'*' in a name, which Windows refuses");
  // The brackets and the star are part of the stored name; the lookup must match them literally
  // while still ignoring the case of the letters.
  write_file(at("foo.c[2.*]"), "x");
  fs.forget_directories();
  EXPECT_EQ(resolve(at("FOO.C[2.*]"), Want::anything), at("foo.c[2.*]"));
}

TEST_P(NamesTest, NamesThatNameNothing) {
  EXPECT_FALSE(resolve("", Want::anything));
  EXPECT_FALSE(resolve(at("missing"), Want::anything));
  EXPECT_FALSE(resolve(at("missing/x"), Want::anything));
  // The explicit length keeps the zero byte inside the name. Built from the bare literal, the
  // string would end at "a" and test something else.
  EXPECT_FALSE(resolve(std::string("a\0b", 3), Want::anything));
  write_file(at("plain"), "x");
  EXPECT_FALSE(resolve(at("plain/x"), Want::anything));  // a file is no directory
}

TEST_P(NamesTest, RelativeNamesResolveFromTheCurrentDirectory) {
  write_file(at("sub/Readme.TXT"), "x");
  testing_support::ChangeDir cd(dir.path());
  EXPECT_EQ(resolve("SUB\\README.TXT", Want::regular_file), "sub/Readme.TXT");
  // The "." component disappears, but "sub/.." is kept rather than cancelled out, and both
  // mentions of the directory take the spelling on disk.
  EXPECT_EQ(resolve(".\\sub\\..\\SUB\\readme.txt", Want::regular_file), "sub/../sub/Readme.TXT");
  EXPECT_EQ(resolve("/", Want::directory), "/");
}

TEST_P(NamesTest, StampOfGivesThePackedTimeOfARegularFileOnly) {
  write_file(at("defs.h"), "");
  // DOS packs seconds in steps of two, so an even second such as 10 comes through the packing
  // unchanged.
  testing_support::set_mtime(at("defs.h"), local_time(1995, 6, 7, 8, 9, 10));
  mkdir(at("obj").c_str(), 0755);
  EXPECT_EQ(fs.stamp_of(at("DEFS.H")), (dos::FileTime{dos::pack_clock(8, 9, 10), dos::pack_date(1995, 6, 7)}));
  EXPECT_FALSE(fs.stamp_of(at("OBJ")));
  EXPECT_FALSE(fs.stamp_of(at("none")));
}

// Every name handed to a fetcher over a fresh file system like `fs`, with
// `threads` threads at the end; the answers in the order of the names.
std::vector<dos::Fetched> fetch_all(bool keep_listings, const std::vector<std::string>& names, int threads,
                                    std::size_t before_finish) {
  // A file system of its own keeps the answers independent of any listing the fixture has already
  // read.
  dos::FileSystem fetching(keep_listings);
  dos::StampFetcher fetcher(fetching);
  // A `before_finish` of 0 never equals i + 1, so there is no pause; half the count pauses midway,
  // and the full count pauses after the last name.
  for (std::size_t i = 0; i < names.size(); ++i) {
    fetcher.add(names[i].c_str());
    // (Some time for the fetcher's own thread to take a part of them.)
    if (i + 1 == before_finish) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Answers are read only after finish, when no name is still waiting to be asked.
  fetcher.finish(threads);
  EXPECT_TRUE(fetcher.finished());
  std::vector<dos::Fetched> answers;
  // Answers are looked up by name, not by position, so the result lines up with `names` whatever
  // order the threads worked in.
  for (const std::string& name : names) answers.push_back(fetcher.answer(name));
  return answers;
}

TEST_P(NamesTest, TheFetchAnswersAsStampOfDoes) {
  SKIP_ON_WINDOWS("nothing is fetched ahead on Windows: every name is asked when it is wanted");
  std::vector<std::string> names;
  // Every third file is left out, so missing names are mixed with present ones. The "D" names find
  // a directory or nothing, and so have no stamp either way.
  for (int i = 0; i < 500; ++i) {
    std::string name = "f" + std::to_string(i) + ".c";
    if (i % 3) write_file(at(name), "");
    // Each file gets its own two-second step, 2 seconds past midnight for i = 1 and 4 for i = 2,
    // so an answer handed to the wrong name shows up as a different stamp.
    if (i % 3) testing_support::set_mtime(at(name), local_time(2000, 1, 1, 0, 0, 0) + 2 * i);
    if (i % 7 == 0) mkdir(at("d" + std::to_string(i)).c_str(), 0755);
    // Odd numbers are asked for as written and even ones in upper case: "f1.c" but "F2.C".
    names.push_back(at(i % 2 ? name : text::upper_cased(name)));
    names.push_back(at("D" + std::to_string(i)));
    names.push_back(at("sub/../" + name));
  }
  // The names through "sub/.." resolve only if "sub" exists, so it is made before anything is
  // looked up.
  mkdir(at("sub").c_str(), 0755);
  for (int threads : {0, 1, 4}) {
    for (std::size_t before_finish : {std::size_t{0}, names.size() / 2, names.size()}) {
      auto all = fetch_all(GetParam(), names, threads, before_finish);
      ASSERT_EQ(all.size(), names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        // Known must hold for missing files and directories too: "no such file" is an answer, and
        // differs from not having asked.
        EXPECT_TRUE(all[i].known) << names[i];
        EXPECT_EQ(all[i].stamp, fs.stamp_of(names[i])) << names[i];
      }
    }
  }
}

// A name that leads to a symbolic link is left to be asked when wanted: the
// link may come to lead to a file, or to another one, under another name.
TEST_P(NamesTest, TheFetchLeavesLinksToBeAskedLater) {
  SKIP_ON_WINDOWS("symbolic links, and nothing is fetched ahead on Windows");
  write_file(at("real.c"), "x");
  ASSERT_EQ(symlink("real.c", at("link.c").c_str()), 0);
  // The target is never created, so this link dangles; it must be left open all the same, because
  // "later.c" could still appear.
  ASSERT_EQ(symlink("later.c", at("dangling.c").c_str()), 0);
  std::vector<std::string> names = {at("REAL.C"), at("LINK.C"), at("DANGLING.C"), at("link.c"), at("NONE.C"),
                                    at("dangling.c")};
  for (std::size_t before_finish : {std::size_t{0}, names.size()}) {
    auto all = fetch_all(GetParam(), names, 2, before_finish);
    EXPECT_TRUE(all[0].known);
    EXPECT_TRUE(all[0].stamp);
    // "LINK.C" leads to a file that exists, yet it stays unknown: meeting a link is enough to
    // leave the question for later.
    EXPECT_FALSE(all[1].known);
    EXPECT_FALSE(all[2].known);
    EXPECT_FALSE(all[3].known);
    EXPECT_TRUE(all[4].known);
    EXPECT_FALSE(all[4].stamp);
    EXPECT_FALSE(all[5].known);
  }
}

TEST_P(NamesTest, OpenReadOpensInAnyCaseButNeverADirectory) {
  // Five bytes with a zero and a CR LF pair: a read that stopped at the zero or translated line
  // ends would return another count.
  write_file(at("Data.Bin"), std::string("a\0b\r\n", 5));
  int h = fs.open_read(at("DATA.BIN"));
  ASSERT_GE(h, 0);
  char buf[16];
  EXPECT_EQ(dos::read(h, buf, sizeof buf), 5);  // bytes as stored
  dos::close(h);
  mkdir(at("sub").c_str(), 0755);
  // With kept listings, opening "Data.Bin" has already read the directory, so "sub" would
  // otherwise be reported as missing instead of as a directory.
  fs.forget_directories();
  // Clearing errno first makes sure the code checked below was set by this call and not left over
  // from an earlier one.
  errno = 0;
  EXPECT_EQ(fs.open_read(at("SUB")), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(fs.open_read(at("missing")), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_P(NamesTest, OpenRegularNeverWaitsForAPipe) {
  errno = 0;
  // The null device exists but is no regular file, so it is reported exactly like a missing name.
  EXPECT_EQ(fs.open_regular(testing_support::null_device()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs.stamp_of(testing_support::null_device()));
  write_file(at("lib.c"), "x");
  fs.forget_directories();
  int h = fs.open_regular(at("LIB.C"));
  EXPECT_GE(h, 0);
  dos::close(h);
  SKIP_ON_WINDOWS("a named pipe in a directory");
  ASSERT_EQ(mkfifo(at("pipe.arc").c_str(), 0644), 0);
  fs.forget_directories();
  errno = 0;
  EXPECT_EQ(fs.open_regular(at("PIPE.ARC")), -1);  // would wait for a writer for ever
  EXPECT_EQ(errno, ENOENT);
}

TEST_P(NamesTest, FileIdTellsTheSameFileHoweverSpelled) {
  write_file(at("a.txt"), "x");
  write_file(at("b.txt"), "x");
  // The two files have equal contents, so only their identity can tell them apart. Two missing
  // answers would compare equal and fail this check.
  EXPECT_NE(fs.file_id(at("A.TXT")), fs.file_id(at("b.txt")));
  EXPECT_FALSE(fs.file_id(at("none")));
  int h = fs.open_read(at("a.txt"));
  // An identity taken from an open handle has to match one taken by name, since callers compare
  // the two kinds.
  EXPECT_EQ(dos::file_id(h), fs.file_id(at("A.txt")));
  SKIP_ON_WINDOWS("symbolic links, which Windows gives only to administrators");
  ASSERT_EQ(symlink(at("a.txt").c_str(), at("link").c_str()), 0);
  fs.forget_directories();
  // The identity is that of the file the link leads to, so a link and its target count as the same
  // file.
  EXPECT_EQ(fs.file_id(at("A.TXT")), fs.file_id(at("link")));
  EXPECT_EQ(dos::file_id(h), fs.file_id(at("LINK")));
  dos::close(h);
}

TEST_P(NamesTest, RemoveFileRemovesARegularFileInAnyCase) {
  write_file(at("Build.Bat"), "x");
  mkdir(at("dir.bat").c_str(), 0755);
  EXPECT_TRUE(fs.remove_file(at("BUILD.BAT")));
  EXPECT_FALSE(file_exists(at("Build.Bat")));
  errno = 0;
  // The lookup asks for a regular file, so the directory is not found and nothing is unlinked;
  // that is why the error is ENOENT.
  EXPECT_FALSE(fs.remove_file(at("DIR.BAT")));
  EXPECT_EQ(errno, ENOENT);
}

TEST_P(NamesTest, CreateReplacesAnExistingEntryInAnyCase) {
  write_file(at("OUT.BAT"), "old");
  // The existing entry keeps its own spelling, so no second file named "out.bat" appears beside
  // it.
  EXPECT_EQ(create(at("out.bat")), at("OUT.BAT"));
  EXPECT_EQ(read_file(at("OUT.BAT")), "");
  EXPECT_EQ(testing_support::entries(dir.path()), std::vector<std::string>{"OUT.BAT"});
}

TEST_P(NamesTest, CreateKeepsTheNameAsTypedInsideResolvedDirectories) {
  mkdir(at("Scripts").c_str(), 0755);
  // Only the directory part is matched to the disk: "SCRIPTS" becomes "Scripts", while "Make.bat",
  // which matches no entry, stays as typed.
  EXPECT_EQ(create(dir.path() + "\\SCRIPTS\\Make.bat"), at("Scripts/Make.bat"));
  EXPECT_TRUE(file_exists(at("Scripts/Make.bat")));
  EXPECT_FALSE(create(at("nodir/x.bat")));
  EXPECT_FALSE(create(at("x/")));
  EXPECT_FALSE(create(""));
}

TEST_P(NamesTest, ADirectoryOfTheNameInAnyCaseMakesTheCreateFail) {
  mkdir(at("sub").c_str(), 0755);
  EXPECT_FALSE(create(at("SUB")));
  EXPECT_EQ(testing_support::entries(dir.path()), std::vector<std::string>{"sub"});
  // A file among the spellings is taken before a directory.
  SKIP_ON_WINDOWS("a file and a directory whose names differ only in case");
  mkdir(at("MF").c_str(), 0755);
  write_file(at("Mf"), "makefile");
  fs.forget_directories();
  // "MF" comes before "Mf" in byte order, so taking the first match would hit the directory and
  // fail; the file is preferred instead.
  EXPECT_EQ(create(at("mf")), at("Mf"));
}

TEST_P(NamesTest, CreateLeavesAFileToKeepAsItWas) {
  write_file(at("Makefile"), "t : a\n");
  auto id = fs.file_id(at("makefile"));
  ASSERT_TRUE(id);
  errno = 0;
  // The keep list works by identity, so the protected file is recognised although the name is
  // spelled differently.
  EXPECT_FALSE(fs.begin_replace(at("MAKEFILE"), {*id}));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_file(at("Makefile")), "t : a\n");
  // A non-empty keep list must not get in the way of names that lead elsewhere, whether a new file
  // or a device.
  auto other = fs.begin_replace(at("other"), {*id});
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->in_place());
  dos::close(other->handle);
  fs.abandon_replace(*other);
  auto device = fs.begin_replace(testing_support::null_device(), {*id});
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->in_place());
  dos::close(device->handle);
}

TEST_P(NamesTest, AReplacementTakesThePlaceOfTheOldFileOnlyWhenFinished) {
  write_file(at("new.txt"), "old contents");
  // The mode is set to a distinctive value so the last check can show that the new file took it
  // over from the old one.
  chmod(at("new.txt").c_str(), 0640);
  auto r = fs.begin_replace(at("NEW.TXT"), {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->target_path, at("new.txt"));
  EXPECT_EQ(dos::write(r->handle, "fresh", 5), 5);
  // The new bytes are already written, but a reader of the name still gets the old file until
  // finish_replace.
  EXPECT_EQ(read_file(at("new.txt")), "old contents");
  dos::close(r->handle);
  EXPECT_TRUE(fs.finish_replace(*r));
  EXPECT_EQ(read_file(at("new.txt")), "fresh");
  EXPECT_EQ(testing_support::entries(dir.path()), std::vector<std::string>{"new.txt"});
  SKIP_ON_WINDOWS("permission bits");
  struct stat st;
  ASSERT_EQ(stat(at("new.txt").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission, set-ID and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_P(NamesTest, AnAbandonedReplacementLeavesNothingBehind) {
  for (bool existed : {true, false}) {
    TempDir d;
    if (existed) write_file(d / "new.txt", "old contents");
    // The fixture's file system outlives each turn's directory, so its listings are dropped before
    // the next one is used.
    fs.forget_directories();
    auto r = fs.begin_replace(d / "new.txt", {});
    ASSERT_TRUE(r);
    dos::write(r->handle, "half", 4);
    dos::close(r->handle);
    fs.abandon_replace(*r);
    EXPECT_EQ(testing_support::entries(d.path()), existed ? std::vector<std::string>{"new.txt"} : std::vector<std::string>{});
    if (existed) {
      EXPECT_EQ(read_file(d / "new.txt"), "old contents");
    }
  }
}

TEST_P(NamesTest, AReplacementFollowsLinksAndWritesDevicesDirectly) {
  auto device = fs.begin_replace(testing_support::null_device(), {});
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->temp_path.empty());
  dos::close(device->handle);
  // A device has nothing to be moved into place, and finishing it still reports success.
  EXPECT_TRUE(fs.finish_replace(*device));

  SKIP_ON_WINDOWS("symbolic links, which Windows gives only to administrators");
  mkdir(at("real").c_str(), 0755);
  write_file(at("real/target.txt"), "old");
  ASSERT_EQ(symlink("real/target.txt", at("link.txt").c_str()), 0);
  auto r = fs.begin_replace(at("LINK.TXT"), {});
  ASSERT_TRUE(r);
  // The link's text is relative, so it is resolved from the directory holding the link, giving a
  // full path to the target.
  EXPECT_EQ(r->target_path, at("real/target.txt"));
  dos::write(r->handle, "new", 3);
  dos::close(r->handle);
  ASSERT_TRUE(fs.finish_replace(*r));
  EXPECT_EQ(read_file(at("link.txt")), "new");
  struct stat st;
  // lstat looks at the link itself; had the new file been put in the link's place, this would show
  // a regular file.
  ASSERT_EQ(lstat(at("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A link that leads to no name: a pipe named through its descriptor.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  auto pipe_end = fs.begin_replace("/proc/self/fd/" + std::to_string(ends[1]), {});
  ASSERT_TRUE(pipe_end);
  EXPECT_TRUE(pipe_end->temp_path.empty());
  EXPECT_EQ(dos::write(pipe_end->handle, "new", 3), 3);
  dos::close(pipe_end->handle);
  EXPECT_TRUE(fs.finish_replace(*pipe_end));
  dos::close(ends[1]);
  char got[8];
  // The three bytes already wait in the pipe's buffer, so this read cannot block.
  EXPECT_EQ(dos::read(ends[0], got, sizeof got), 3);
  dos::close(ends[0]);
}

TEST_P(NamesTest, AReplacementIsRefusedWhereACreateWouldFail) {
  write_file(at("input.txt"), "keep me");
  // A hard link is a second name for the same inode, so "HARD.TXT" has to be refused when only the
  // identity of "input.txt" is protected.
  ASSERT_EQ(link(at("input.txt").c_str(), at("hard.txt").c_str()), 0);
  mkdir(at("sub").c_str(), 0755);
  auto id = fs.file_id(at("input.txt"));
  EXPECT_FALSE(fs.begin_replace(at("HARD.TXT"), {*id}));
  EXPECT_FALSE(fs.begin_replace(at("SUB"), {}));
  EXPECT_FALSE(fs.begin_replace(at("missing/new.txt"), {}));
  if (!testing_support::on_windows() && geteuid() != 0) {  // root may write anywhere; Windows has no such bits
    mkdir(at("locked").c_str(), 0555);
    EXPECT_FALSE(fs.begin_replace(at("locked/new.txt"), {}));
  }
  EXPECT_EQ(read_file(at("input.txt")), "keep me");
}

// The new file has no name until it is finished: nothing in the directory
// shows it, and the old file stays as it was until then.
TEST_P(NamesTest, ANewFileHasNoNameUntilItIsFinished) {
  SKIP_ON_WINDOWS("files without a name: Windows writes a named temporary file");
  write_file(at("old.txt"), "old");
  // One turn replaces an existing file and the other creates one; in both, the directory shows
  // just "old.txt" until the finish.
  for (const char* name : {"old.txt", "new.txt"}) {
    auto r = fs.begin_replace(at(name), {});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->temp_path.empty());
    EXPECT_EQ(dos::write(r->handle, "fresh", 5), 5);
    EXPECT_EQ(testing_support::entries(dir.path()), std::vector<std::string>{"old.txt"}) << name;
    dos::close(r->handle);
    ASSERT_TRUE(fs.finish_replace(*r));
    EXPECT_EQ(read_file(at(name)), "fresh");
  }
  EXPECT_EQ(testing_support::entries(dir.path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

// Until it is finished, the directory search finds the new file under the
// name it takes, however spelled, also through symbolic links, as if it were
// in place; given up, the name finds what it found before.
TEST_P(NamesTest, AFileBeingMadeAnswersForItsName) {
  SKIP_ON_WINDOWS("files being made are answered for on POSIX systems only");
  const dos::FileTime then{dos::pack_clock(8, 9, 10), dos::pack_date(1995, 6, 7)};
  // Despite its name this is a fixed time. It differs from both the old file's stamp and the
  // clock, so a match can only come from the file being made.
  const dos::FileTime now{dos::pack_clock(11, 12, 14), dos::pack_date(2001, 2, 3)};
  write_file(at("out.bat"), "old");
  testing_support::set_mtime(at("out.bat"), local_time(1995, 6, 7, 8, 9, 10));
  mkdir(at("sub").c_str(), 0755);
  ASSERT_EQ(symlink("out.bat", at("link.bat").c_str()), 0);
  ASSERT_EQ(symlink("sub/new.bat", at("later.bat").c_str()), 0);
  struct Case {
    std::string made;                // the name given to begin_replace
    std::vector<std::string> names;  // names that find it
    std::optional<dos::FileTime> before;  // what they find before and after
  } cases[] = {
      {at("OUT.BAT"), {at("out.bat"), at("Out.Bat"), at("sub/../OUT.BAT"), at("LINK.BAT")}, then},
      {at("sub/new.bat"), {at("SUB\\NEW.BAT"), at("sub/./New.bat"), at("LATER.BAT")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    // The abandoned turn comes first: it leaves the directory as it was, so `before` still holds
    // and the finishing turn starts from the same state.
    for (bool finish : {false, true}) {
      auto r = fs.begin_replace(c.made, {});
      ASSERT_TRUE(r);
      // The new file has no name yet, so its time is set through its descriptor.
      testing_support::set_mtime("/proc/self/fd/" + std::to_string(r->handle), local_time(2001, 2, 3, 11, 12, 14));
      for (const std::string& name : c.names) {
        EXPECT_EQ(fs.stamp_of(name), now) << name;
        dos::Fetched fetched = fs.fetch(name);
        // Names that pass through a link are not fetched ahead, so an unknown answer is allowed; a
        // known one must describe the new file.
        if (fetched.known) {
          EXPECT_EQ(fetched.stamp, now) << name;
        }
      }
      dos::close(r->handle);
      if (finish) {
        ASSERT_TRUE(fs.finish_replace(*r));
        for (const std::string& name : c.names) EXPECT_EQ(fs.stamp_of(name), now) << name << ", finished";
      } else {
        fs.abandon_replace(*r);
        // The old file's stamp returns for "out.bat", while "sub/new.bat" and the link leading to
        // it find nothing again.
        for (const std::string& name : c.names) EXPECT_EQ(fs.stamp_of(name), c.before) << name << ", given up";
      }
    }
  }
}

// A name that leads to an open descriptor is written through it, where it
// stands; one of another process is appended to; a pipe is written when it
// has a reader and refused at once without.
TEST_P(NamesTest, StreamsAndPipesAreWrittenInPlace) {
  SKIP_ON_WINDOWS("descriptors named through /proc, and named pipes");
  // Returns false both when the name is refused at the start and when finishing fails.
  auto write_through = [&](const std::string& name, const char* text) {
    auto r = fs.begin_replace(name, {});
    if (!r) return false;
    EXPECT_TRUE(r->in_place()) << name;
    dos::write(r->handle, text, std::strlen(text));
    dos::close(r->handle);
    return fs.finish_replace(*r);
  };
  write_file(at("append.log"), "earlier\n");
  write_file(at("plain.log"), "earlier\n");
  int appending = open(at("append.log").c_str(), O_WRONLY | O_APPEND);
  int plain = open(at("plain.log").c_str(), O_WRONLY);
  int reading = open(at("plain.log").c_str(), O_RDONLY);
  // Standing at offset 4, a write of "LIER" covers the last four bytes of "earlier\n", giving
  // "earlLIER". Appending or starting from the beginning would give a different file.
  ASSERT_EQ(lseek(plain, 4, SEEK_SET), 4);
  ASSERT_EQ(symlink(("/dev/fd/" + std::to_string(appending)).c_str(), at("log.lnk").c_str()), 0);
  EXPECT_TRUE(write_through("/dev/fd/" + std::to_string(appending), "one\n"));
  EXPECT_TRUE(write_through("/proc/self/fd/" + std::to_string(appending), "two\n"));
  EXPECT_TRUE(write_through(at("LOG.LNK"), "three\n"));
  // A path through this process's own number is treated like /proc/self: it is written where the
  // descriptor stands, not appended as for another process.
  EXPECT_TRUE(write_through("/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(plain), "LIER"));
  EXPECT_FALSE(write_through("/dev/fd/" + std::to_string(reading), "no"));  // open for reading only
  for (int fd : {appending, plain, reading}) close(fd);
  EXPECT_EQ(read_file(at("append.log")), "earlier\none\ntwo\nthree\n");
  EXPECT_EQ(read_file(at("plain.log")), "earlLIER");
  // Another process's descriptor: appended to.
  testing_support::Started other =
      testing_support::start_program("/bin/sh", {"-c", "exec 3>plain.log; exec sleep 60"}, dir.path());
  std::string fd3 = "/proc/" + std::to_string(other.pid) + "/fd/3";
  auto opened = [&] {
    std::error_code ec;
    return std::filesystem::read_symlink(fd3, ec).filename() == "plain.log";
  };
  // The shell needs time to open its descriptor 3, and until then the path leads nowhere. The wait
  // ends after 3000 pauses of a millisecond, so a shell that never opens it cannot hang the test.
  for (int tries = 0; tries < 3000 && !opened(); ++tries) usleep(1000);
  EXPECT_TRUE(write_through(fd3, "other\n"));
  kill(other.pid, SIGKILL);
  // Waiting for the killed child collects its exit status, so no zombie process remains.
  waitpid(other.pid, nullptr, 0);
  close(other.out);
  // The shell's ">" emptied the file when it opened it, so the earlier "earlLIER" is gone and just
  // the appended text is left.
  EXPECT_EQ(read_file(at("plain.log")), "other\n");
  // A pipe.
  ASSERT_EQ(mkfifo(at("pipe.bat").c_str(), 0644), 0);
  fs.forget_directories();
  errno = 0;
  EXPECT_FALSE(fs.begin_replace(at("PIPE.BAT"), {}));
  EXPECT_EQ(errno, ENXIO);
  // Opened without blocking, because a plain open for reading would wait for a writer that only
  // comes afterwards in this same thread.
  int reader = open(at("pipe.bat").c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_TRUE(write_through(at("PIPE.BAT"), "through"));
  char got[16];
  EXPECT_EQ(dos::read(reader, got, sizeof got), 7);
  close(reader);
}

// With kept listings a directory is read once; what the program creates
// itself is known to the listing at once.
TEST(KeptListings, AnswerLaterLookupsAndKnowWhatWasCreated) {
  TempDir dir;
  dos::FileSystem fs(true);
  write_file(dir / "one", "x");
  // This lookup makes the file system read and keep the directory; what follows is measured
  // against that listing.
  EXPECT_EQ(fs.resolve(dir / "ONE", Want::anything), dir / "one");
  auto created = fs.begin_replace(dir / "Three", {});
  ASSERT_TRUE(created);
  dos::close(created->handle);
  ASSERT_TRUE(fs.finish_replace(*created));
  EXPECT_EQ(fs.resolve(dir / "THREE", Want::regular_file), dir / "Three");
  write_file(dir / "two", "x");  // behind the listing's back
  SKIP_ON_WINDOWS("kept listings: Windows finds names itself and keeps none");
  // The file is on disk, but the kept listing was read before it appeared and still answers.
  EXPECT_FALSE(fs.resolve(dir / "TWO", Want::anything));
  fs.forget_directories();
  EXPECT_EQ(fs.resolve(dir / "TWO", Want::anything), dir / "two");
}

// A file made through one spelling of a directory is there for every other
// spelling of it: the listings are kept by directory, not by path.
TEST(KeptListings, KnowWhatWasCreatedHoweverItsDirectoryIsSpelled) {
  SKIP_ON_WINDOWS("kept listings: Windows finds names itself and keeps none");
  TempDir dir;
  write_file(dir / "sub/x", "x");
  dos::FileSystem fs(true);
  testing_support::ChangeDir in(dir.path());
  // The last spelling leaves the directory and comes back by its own name: for a directory ending
  // in "/abc" it is "../abc/NEW.BAT".
  const std::vector<std::string> spellings = {"NEW.BAT", "sub\\..\\NEW.BAT", "./sub/../new.bat", dir / "New.Bat",
                                              "../" + dir.path().substr(dir.path().rfind('/') + 1) + "/NEW.BAT"};
  // These failed lookups matter: they leave listings without the file, which the creation below
  // must then bring up to date.
  for (const std::string& name : spellings) EXPECT_FALSE(fs.stamp_of(name)) << name;  // every listing read
  auto created = fs.begin_replace("new.bat", {});
  ASSERT_TRUE(created);
  // The file is not finished yet, so each spelling has to be led to the file being made, not just
  // the one given to begin_replace.
  for (const std::string& name : spellings) EXPECT_TRUE(fs.stamp_of(name)) << name << ", being made";
  dos::close(created->handle);
  ASSERT_TRUE(fs.finish_replace(*created));
  for (const std::string& name : spellings) EXPECT_TRUE(fs.stamp_of(name)) << name;
}

// A name that ends in a separator names a directory, never a file.
TEST_P(NamesTest, ATrailingSeparatorNamesADirectoryOnly) {
  write_file(at("tools.arc"), "x");
  mkdir(at("obj").c_str(), 0755);
  for (const char* name : {"TOOLS.ARC\\", "tools.arc/", "TOOLS.ARC\\\\"}) {
    EXPECT_FALSE(fs.stamp_of(at(name))) << name;
    // Even when any kind is accepted, the separator rules the file out.
    EXPECT_FALSE(resolve(at(name), Want::anything)) << name;
    EXPECT_EQ(fs.open_regular(at(name)), -1) << name;
  }
  // The trailing separator is not part of the resolved path.
  EXPECT_EQ(resolve(at("OBJ\\"), Want::directory), at("obj"));
  EXPECT_EQ(resolve(at("OBJ/"), Want::anything), at("obj"));
  EXPECT_FALSE(resolve(at("OBJ/"), Want::regular_file));
}

// ".." is no entry of a listing, but it is asked once too.
TEST(KeptListings, AnswerForDotDotAsTheyFirstDid) {
  SKIP_ON_WINDOWS("kept listings: Windows finds names itself and keeps none");
  TempDir dir;
  write_file(dir / "sub/x", "x");
  write_file(dir / "top", "x");
  dos::FileSystem kept(true), unkept;
  for (dos::FileSystem* fs : {&kept, &unkept})
    EXPECT_EQ(fs->resolve(dir / "SUB/../TOP", Want::regular_file), dir / "sub/../top");
  std::filesystem::remove_all(dir / "sub");  // behind the listing's back
  // The kept answer stands although the path it gives no longer works on disk, "sub" being gone.
  EXPECT_EQ(kept.resolve(dir / "SUB/../TOP", Want::regular_file), dir / "sub/../top");
  // Without kept listings "sub" is looked for again, and ".." cannot be taken through a directory
  // that does not exist.
  EXPECT_FALSE(unkept.resolve(dir / "SUB/../TOP", Want::regular_file));
  kept.forget_directories();
  EXPECT_FALSE(kept.resolve(dir / "SUB/../TOP", Want::regular_file));
}

TEST(UnkeptListings, EveryLookupSeesTheDirectoryAsItIs) {
  TempDir dir;
  dos::FileSystem fs;
  // The miss must not be remembered: the same name has to be found as soon as the file is there,
  // with no call to forget_directories.
  EXPECT_FALSE(fs.resolve(dir / "LATE", Want::anything));
  write_file(dir / "late", "x");
  EXPECT_EQ(fs.resolve(dir / "LATE", Want::anything), dir / "late");
}

}  // namespace
