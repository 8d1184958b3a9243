// End-to-end tests of how the new file comes to be: it takes its place
// whole when the run is complete, or not at all, and until then the file
// of that name stays exactly as it was.  A stream or a device is written
// where it stands instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/kelpa_runs.h"
#include "text/ascii.h"

namespace {

using namespace kelpa_e2e;
using testing_support::entries;
using testing_support::file_exists;

const std::vector<std::string> RUN_FILES = {"delta.scr", "new.txt", "old.txt"};
const std::string PREVIOUS = "the new file as it was before the run\r\n";
constexpr int kPreviousMode = 0640;

// The permission bits a file gets when it is made.
int fresh_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<int>(0666 & ~mask);
}

using Making = testing_support::WayOfMaking;
using testing_support::ways_of_making;

// Waits, a bounded time, until the run `run` in `dir` has written `size`
// bytes of the new file, made in the way `making` says; whether it did
// before the run ended.
bool wait_for_new_file(const Background& run, const TempDir& dir, const Making& making, long long size) {
  if (making.unnamed) return testing_support::wait_for_unnamed_file(run.pid(), dir.path(), size);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && !testing_support::has_ended(run.pid())) {
    for (const std::string& name : others(dir, RUN_FILES)) {
      struct stat st;
      if (stat((dir / name).c_str(), &st) == 0 && st.st_size >= size) return true;
    }
    usleep(200);
  }
  return false;
}

// Writes all of `bytes` into the pipe `fd`.
void feed(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(put, 0);
    done += static_cast<std::size_t>(put);
  }
}

TEST(WholeOrNothing, AnEarlyStopLeavesTheFileAsItWas) {
  SKIP_ON_WINDOWS("signals, permission bits and a file-size limit (ulimit -f)");
  const std::string long_old = many_lines(1000);
  std::string last_block_old = crlf(std::vector<std::string>(16, std::string(30, '-'))) + "x";  // 515 bytes
  // Copies empty lines up to old line 2^31 - 1 and inserts as many: far more
  // than a test waits for.
  const std::string endless = ".I 2147483647 0\r\n.I 0 2147483647\r\n";
  struct Case {
    const char* name;
    std::string old_file;
    std::string script;
    bool size_limit;  // run with a file-size limit of 512 bytes
    int signal;       // sent once the new file has grown; 0: none
    std::string out;
    int exit_code;
  } cases[] = {
      {"a format error in the third command", long_old, ".I 10 1\r\nten\r\n.D 20 5\r\n.X 950 1\r\n", false,
       0, "delta-script format error\r\n", 1},
      {"a bad number", long_old, ".I 10 1\r\nten\r\n.D 900 many\r\n", false, 0,
       "Runtime error 106 at 0002:0025.\r\n", 106},
      {"a full disk while lines are written", long_old, ".I 10 1\r\nten\r\n", true, 0,
       "write error - disk full?\r\n", 1},
      {"a full disk at the last block", last_block_old, "", true, 0, "Runtime error 101 at 0003:0031.\r\n",
       101},
      {"Ctrl-C", "", endless, false, SIGINT, "", 255},
      {"SIGTERM", "", endless, false, SIGTERM, "", 128 + SIGTERM},
      {"SIGHUP", "", endless, false, SIGHUP, "", 128 + SIGHUP},
  };
  for (const Making& making : ways_of_making()) {
    for (const Case& c : cases) {
      for (bool existed : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (existed ? ", over an existing file, " : ", no file before, ") +
                     making.name);
        TempDir dir;
        Inputs inputs(dir, c.old_file, c.script);
        if (existed) {
          write_file(dir / "new.txt", PREVIOUS);
          ASSERT_EQ(chmod((dir / "new.txt").c_str(), kPreviousMode), 0);
        }
        RunResult result;
        if (c.signal) {
          Background run = start_kelpa(dir, STANDARD_ARGS, making.env);
          ASSERT_TRUE(wait_for_new_file(run, dir, making, 1 << 20)) << "the run wrote nothing";
          run.signal(c.signal);
          result = run.wait();
        } else if (c.size_limit) {
          result = shell(dir, "ulimit -f 1; exec \"$KELPA\" old.txt new.txt delta.scr", making.env);
        } else {
          result = kelpa(dir, STANDARD_ARGS, making.env);
        }
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.exit_code, c.exit_code);
        if (existed) {
          EXPECT_EQ(read_file(dir / "new.txt"), PREVIOUS);
          EXPECT_EQ(mode_of(dir / "new.txt"), kPreviousMode);
        } else {
          EXPECT_FALSE(file_exists(dir / "new.txt"));
        }
        EXPECT_EQ(others(dir, RUN_FILES), std::vector<std::string>{});
      }
    }
  }
}

// SIGKILL (or the out-of-memory killer, or a power cut) leaves no chance
// to clean up: killed at any moment, the run leaves the directory with the
// old file as it was, or with the whole new file, and nothing else.  (The
// named temporary file, where the file system makes none without a name,
// is the one thing such a kill leaves behind.)  The old file comes through
// a pipe, so that the run is killed at known points of its writing.
TEST(WholeOrNothing, AKillAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
  SKIP_ON_WINDOWS("SIGKILL, named pipes and files without a name");
  signal(SIGPIPE, SIG_IGN);
  const std::string old_text = many_lines(300000);  // some 4 MB
  const std::string whole = "first\r\nline 1\r\n" + old_text.substr(old_text.find("line 3\r\n"));
  const long long lag = 1 << 20;  // what the run may hold back of what it has read
  struct Moment {
    const char* name;
    std::size_t fed;  // bytes of the old file given to the run
    bool ended;       // the old file has ended (the run completes the new file)
    int delay_us;     // then the kill waits this long; -1: no kill
  } moments[] = {
      {"before the old file is read", 0, false, 0},
      {"halfway", old_text.size() / 2, false, 0},
      {"with every line but the end read", old_text.size(), false, 0},
      {"as the old file ends", old_text.size(), true, 0},
      {"just after the old file ended", old_text.size(), true, 2000},
      {"a little later", old_text.size(), true, 20000},
      {"never", old_text.size(), true, -1},
  };
  for (const Making& making : ways_of_making()) {
    for (const Moment& moment : moments) {
      for (bool existed : {false, true}) {
        SCOPED_TRACE(std::string(making.name) + ", killed " + moment.name + (existed ? ", over an existing file" : ""));
        TempDir dir;
        write_file(dir / "delta.scr", ".I 0 1\r\nfirst\r\n.D 2 1\r\n");
        ASSERT_EQ(mkfifo((dir / "old.txt").c_str(), 0600), 0);
        if (existed) write_file(dir / "new.txt", PREVIOUS);
        Background run = start_kelpa(dir, STANDARD_ARGS, making.env);
        int to_run = open_pipe_for_writing(dir / "old.txt");
        ASSERT_GE(to_run, 0);
        feed(to_run, old_text.substr(0, moment.fed));
        if (moment.ended) {
          close(to_run);
          if (moment.delay_us > 0) usleep(static_cast<useconds_t>(moment.delay_us));
        } else {
          long long written = static_cast<long long>(moment.fed) - lag;
          ASSERT_TRUE(wait_for_new_file(run, dir, making, written < 0 ? 0 : written)) << "no new file";
        }
        if (moment.delay_us >= 0) run.signal(SIGKILL);
        if (!moment.ended) close(to_run);
        RunResult result = run.wait();
        if (moment.delay_us < 0) {
          EXPECT_EQ(result.exit_code, 0);
        }
        std::string left = read_file(dir / "new.txt");
        bool as_before = existed ? left == PREVIOUS : !file_exists(dir / "new.txt");
        EXPECT_TRUE(as_before || left == whole) << "new.txt holds " << left.size() << " bytes";
        std::vector<std::string> strays = others(dir, RUN_FILES);
        if (making.unnamed || result.exit_code == 0) {
          EXPECT_EQ(strays, std::vector<std::string>{});
        } else {
          EXPECT_LE(strays.size(), 1u);
          for (const std::string& name : strays) EXPECT_EQ(name.substr(0, 9), ".new.txt~");
        }
      }
    }
  }
}

// Two runs write the same new file at once, each fed its old file through
// a pipe so that their writing overlaps: the file is one run's output.
TEST(WholeOrNothing, ConcurrentRunsLeaveOneRunsWholeOutput) {
  SKIP_ON_WINDOWS("named pipes and programs started in the background");
  signal(SIGPIPE, SIG_IGN);  // a run that died must fail the test, not end it
  TempDir dir;
  const std::string old_text = many_lines(300000);
  const std::size_t half = old_text.size() / 2;
  const std::size_t after_two = old_text.find("line 3\r\n");
  write_file(dir / "first.scr", ".I 0 1\r\nfrom the first run\r\n");
  write_file(dir / "second.scr", ".D 1 1\r\n.I 2 1\r\nfrom the second run\r\n");
  const std::string first = "from the first run\r\n" + old_text;
  const std::string second = "line 2\r\nfrom the second run\r\n" + old_text.substr(after_two);
  for (const char* name : {"first.txt", "second.txt"}) ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
  Background one = start_kelpa(dir, {"first.txt", "new.txt", "first.scr"});
  Background two = start_kelpa(dir, {"second.txt", "new.txt", "second.scr"});
  int to_one = open_pipe_for_writing(dir / "first.txt");
  int to_two = open_pipe_for_writing(dir / "second.txt");
  ASSERT_GE(to_one, 0);
  ASSERT_GE(to_two, 0);
  feed(to_one, old_text.substr(0, half));
  feed(to_two, old_text.substr(0, half));
  feed(to_one, old_text.substr(half));
  close(to_one);
  feed(to_two, old_text.substr(half));
  close(to_two);
  RunResult result_one = one.wait(), result_two = two.wait();
  EXPECT_EQ(result_one.out, summary(300000, 300001));
  EXPECT_EQ(result_one.exit_code, 0);
  EXPECT_EQ(result_two.out, summary(300000, 300000));
  EXPECT_EQ(result_two.exit_code, 0);
  std::string made = read_file(dir / "new.txt");
  EXPECT_TRUE(made == first || made == second) << "a mix of " << made.size() << " bytes";
  EXPECT_EQ(others(dir, {"first.scr", "first.txt", "new.txt", "second.scr", "second.txt"}),
            std::vector<std::string>{});
}

TEST(WholeOrNothing, ACompleteRunPutsTheFileInPlace) {
  SKIP_ON_WINDOWS("permission bits and symbolic links, set up through /bin/sh");
  const int fresh = fresh_mode();
  const std::vector<std::string> with_link = {"delta.scr", "new.txt", "old.txt", "real"};
  struct Case {
    const char* name;
    std::string setup;  // shell commands run in the directory first
    std::string made;   // where the new file is then
    int mode;
    std::vector<std::string> listing;  // the directory afterwards
  } cases[] = {
      {"a new file", "", "new.txt", fresh, RUN_FILES},
      {"a file in another case keeps its name and permission bits",
       "printf previous > NEW.TXT; chmod 640 NEW.TXT", "NEW.TXT", 0640, {"NEW.TXT", "delta.scr", "old.txt"}},
      {"a symbolic link stays and leads to the new file",
       "mkdir real; printf previous > real/target.txt; chmod 604 real/target.txt; "
       "ln -s real/target.txt new.txt",
       "real/target.txt", 0604, with_link},
      {"a link that leads nowhere yet leads to the new file", "mkdir real; ln -s real/target.txt new.txt",
       "real/target.txt", fresh, with_link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Inputs inputs(dir, crlf({"1", "2"}), ".I 1 1\r\nx\r\n");
    ASSERT_EQ(shell(dir, c.setup).exit_code, 0);
    RunResult result = kelpa(dir);
    EXPECT_EQ(result.out, summary(2, 3));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(dir / c.made), crlf({"1", "x", "2"}));
    EXPECT_EQ(mode_of(dir / c.made), c.mode);
    EXPECT_EQ(entries(dir.path()), c.listing);
    if (c.listing == with_link) {
      struct stat st;
      ASSERT_EQ(lstat((dir / "new.txt").c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(entries(dir / "real"), std::vector<std::string>{"target.txt"});
    }
  }
}

// What the user may not write is refused as before, and left as it was.
// Root may write anything: then kelpa runs as an unprivileged user.
TEST(WholeOrNothing, RefusedWhereTheUserMayNotWrite) {
  SKIP_ON_WINDOWS("permission bits and another user");
  struct Case {
    const char* name;
    std::string setup;     // shell commands run in the directory first
    std::string new_file;  // the name given
  } cases[] = {
      {"a read-only file", "printf previous > new.txt; chmod 444 new.txt", "new.txt"},
      {"a read-only directory", "mkdir locked; chmod 555 locked", "locked/new.txt"},
      {"a file in a read-only directory", "mkdir locked; printf previous > locked/new.txt; chmod 555 locked",
       "locked/new.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Inputs inputs(dir, crlf({"1", "2"}), ".I 1 1\r\nx\r\n");
    const std::string user = std::to_string(testing_support::kUnprivilegedUser);
    std::string owner = geteuid() == 0 ? "; chown -R " + user + ":" + user + " . && chmod 644 old.txt delta.scr" : "";
    ASSERT_EQ(shell(dir, c.setup + owner).exit_code, 0);
    RunResult before = shell(dir, "ls -lAR --time-style=+ .; cat new.txt locked/new.txt 2>/dev/null");
    RunResult result = testing_support::run_unprivileged(KELPA_BINARY, {"old.txt", c.new_file, "delta.scr"}, dir.path());
    EXPECT_EQ(result.out, "Could not create: " + c.new_file + "\r\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(shell(dir, "ls -lAR --time-style=+ .; cat new.txt locked/new.txt 2>/dev/null").out, before.out);
  }
}

// A device or a pipe is written as it is, at once: what was written before
// a failure stays written, in whole 128-byte blocks.
TEST(WholeOrNothing, DevicesAndPipesAreWrittenDirectly) {
  TempDir dir;
  std::string old_text = many_lines(50);
  Inputs inputs(dir, old_text, ".I 40 0\r\n.X\r\n");
  write_file(dir / "good.scr", ".D 1 49\r\n");
  const std::string null = testing_support::null_device();
  RunResult to_null = kelpa(dir, {"old.txt", null, "good.scr"});
  EXPECT_EQ(to_null.out, summary(50, 1, text::upper_cased(null)));
  EXPECT_EQ(to_null.exit_code, 0);
  EXPECT_EQ(others(dir, {"delta.scr", "good.scr", "old.txt"}), std::vector<std::string>{});
  SKIP_ON_WINDOWS("a pipe reached through /dev/stdout");
  RunResult to_pipe = kelpa(dir, {"old.txt", "/dev/stdout", "good.scr"});
  EXPECT_EQ(to_pipe.out, "line 50\r\n" + summary(50, 1, "/DEV/STDOUT"));
  EXPECT_EQ(to_pipe.exit_code, 0);
  RunResult stopped = kelpa(dir, {"old.txt", "/dev/stdout", "delta.scr"});
  std::string forty_lines = old_text.substr(0, old_text.find("line 41"));
  EXPECT_EQ(stopped.out, forty_lines.substr(0, forty_lines.size() / 128 * 128) + "delta-script format error\r\n");
  EXPECT_EQ(stopped.exit_code, 1);
  EXPECT_EQ(others(dir, {"delta.scr", "good.scr", "old.txt"}), std::vector<std::string>{});
}

// A name that leads to an open stream of kelpa's (such as the shell's
// log) is written through it, where the stream stands: appended to when it
// appends, never replaced.
TEST(WholeOrNothing, AStreamIsWrittenWhereItStands) {
  SKIP_ON_WINDOWS("/dev/stdout and the shell's redirections");
  const std::string new_text = crlf({"1", "x", "2"});
  struct Case {
    std::string command;  // run by /bin/sh in the directory, build.log holding "earlier\n"
    std::string log;      // build.log afterwards
  } cases[] = {
      {"\"$KELPA\" old.txt /dev/stdout delta.scr >> build.log", "earlier\n" + new_text + summary(2, 3, "/DEV/STDOUT")},
      {"\"$KELPA\" old.txt /dev/fd/1 delta.scr >> build.log", "earlier\n" + new_text + summary(2, 3, "/DEV/FD/1")},
      {"\"$KELPA\" old.txt /proc/self/fd/1 delta.scr >> build.log",
       "earlier\n" + new_text + summary(2, 3, "/PROC/SELF/FD/1")},
      {"\"$KELPA\" old.txt /dev/stderr delta.scr >> build.log 2>&1", "earlier\n" + new_text + summary(2, 3, "/DEV/STDERR")},
      {"ln -s /dev/stdout log.lnk && \"$KELPA\" old.txt LOG.LNK delta.scr >> build.log",
       "earlier\n" + new_text + summary(2, 3, "LOG.LNK")},
      {"\"$KELPA\" old.txt /dev/fd/3 delta.scr 3>> build.log", "earlier\n" + new_text},
      // Written where the shell left the stream, not at its start.
      {"{ echo shell; \"$KELPA\" old.txt /dev/stdout delta.scr; } > build.log",
       "shell\n" + new_text + summary(2, 3, "/DEV/STDOUT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    Inputs inputs(dir, crlf({"1", "2"}), ".I 1 1\r\nx\r\n");
    write_file(dir / "build.log", "earlier\n");
    struct stat before, after;
    ASSERT_EQ(stat((dir / "build.log").c_str(), &before), 0);
    RunResult result = shell(dir, c.command);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(read_file(dir / "build.log"), c.log);
    ASSERT_EQ(stat((dir / "build.log").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced";
  }
  // An input cannot take the output.
  TempDir dir;
  Inputs inputs(dir, crlf({"1", "2"}), ".I 1 1\r\nx\r\n");
  RunResult result = shell(dir, "\"$KELPA\" old.txt /dev/stdin delta.scr < old.txt");
  EXPECT_EQ(result.out, "Could not create: /dev/stdin\r\n");
  EXPECT_EQ(result.exit_code, 1);
}

// A named pipe is opened without waiting for a reader: with one it is
// written, without one the run stops at once.
TEST(WholeOrNothing, APipeIsWrittenToAReaderAndRefusedWithoutOne) {
  SKIP_ON_WINDOWS("named pipes");
  TempDir dir;
  Inputs inputs(dir, crlf({"1", "2"}), ".I 1 1\r\nx\r\n");
  ASSERT_EQ(mkfifo((dir / "new.txt").c_str(), 0644), 0);
  RunResult alone = testing_support::run_program(KELPA_BINARY, STANDARD_ARGS, dir.path(), {}, {}, 20);
  EXPECT_EQ(alone.out, "Could not create: new.txt\r\n");
  EXPECT_EQ(alone.exit_code, 1);
  int reader = open((dir / "new.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult read_by_one = kelpa(dir);
  EXPECT_EQ(read_by_one.out, summary(2, 3));
  EXPECT_EQ(read_by_one.exit_code, 0);
  char got[64];
  ssize_t n = read(reader, got, sizeof got);
  close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), crlf({"1", "x", "2"}));
}

// The new file is another file: it keeps the old one's owner and group
// (where the user may give them: root may), and another name (a hard link)
// of the old file keeps the old text.
TEST(WholeOrNothing, TheNewFileKeepsOwnerAndGroupWhileAHardLinkKeepsTheOldText) {
  SKIP_ON_WINDOWS("owners, groups and hard links");
  TempDir dir;
  Inputs inputs(dir, crlf({"1", "2"}), ".I 1 1\r\nx\r\n");
  write_file(dir / "new.txt", PREVIOUS);
  ASSERT_EQ(chmod((dir / "new.txt").c_str(), kPreviousMode), 0);
  ASSERT_EQ(link((dir / "new.txt").c_str(), (dir / "other.txt").c_str()), 0);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir / "new.txt").c_str(), testing_support::kUnprivilegedUser, testing_support::kUnprivilegedUser), 0);
  }
  struct stat old_file, made;
  ASSERT_EQ(stat((dir / "new.txt").c_str(), &old_file), 0);
  RunResult result = kelpa(dir);
  EXPECT_EQ(result.out, summary(2, 3));
  EXPECT_EQ(read_file(dir / "new.txt"), crlf({"1", "x", "2"}));
  EXPECT_EQ(read_file(dir / "other.txt"), PREVIOUS);
  ASSERT_EQ(stat((dir / "new.txt").c_str(), &made), 0);
  EXPECT_NE(made.st_ino, old_file.st_ino);
  EXPECT_EQ(made.st_uid, old_file.st_uid);
  EXPECT_EQ(made.st_gid, old_file.st_gid);
  EXPECT_EQ(mode_of(dir / "new.txt"), kPreviousMode);
}

// A user who may not give the new file the old one's owner (nor its group,
// not being in it) becomes its owner, and the set-user-ID and set-group-ID
// bits, which were the old owner's and group's, go.
TEST(WholeOrNothing, AnOwnerThatCannotBeKeptTakesItsSetIdBitsAlong) {
  SKIP_ON_WINDOWS("owners, groups and another user");
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user to replace";
  TempDir dir;
  Inputs inputs(dir, crlf({"1", "2"}), ".I 1 1\r\nx\r\n");
  write_file(dir / "new.txt", PREVIOUS);
  ASSERT_EQ(chmod((dir / "new.txt").c_str(), 06666), 0);  // root's, and writable by the user
  RunResult result = testing_support::run_unprivileged(KELPA_BINARY, STANDARD_ARGS, dir.path());
  EXPECT_EQ(result.out, summary(2, 3));
  EXPECT_EQ(read_file(dir / "new.txt"), crlf({"1", "x", "2"}));
  struct stat made;
  ASSERT_EQ(stat((dir / "new.txt").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, testing_support::kUnprivilegedUser);
  EXPECT_EQ(made.st_mode & 07777, 0666u);
}

// When the complete file cannot take its place, the run fails as the close
// of the file would: here a directory took the name meanwhile.
TEST(WholeOrNothing, AFileThatCannotTakeItsPlaceIsAFailedClose) {
  SKIP_ON_WINDOWS("named pipes and programs started in the background");
  signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  write_file(dir / "delta.scr", ".D 1 1\r\n");
  ASSERT_EQ(mkfifo((dir / "old.txt").c_str(), 0600), 0);
  Background run = start_kelpa(dir);
  int to_run = open_pipe_for_writing(dir / "old.txt");
  ASSERT_GE(to_run, 0);
  feed(to_run, many_lines(100));
  ASSERT_TRUE(testing_support::wait_for_unnamed_file(run.pid(), dir.path(), 0));
  write_file(dir / "new.txt/inside", "a directory of the name");
  close(to_run);
  RunResult result = run.wait();
  EXPECT_EQ(result.out, "Runtime error 005 at 0003:0032.\r\n");
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(entries(dir.path()), RUN_FILES);
  EXPECT_EQ(entries(dir / "new.txt"), std::vector<std::string>{"inside"});
}

}  // namespace
