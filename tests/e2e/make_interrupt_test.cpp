// dosmake stopped while its script is being written: by a signal, by
// running out of memory, or killed outright.  Nobody must find half a
// script afterwards: the script takes its name only when it is complete,
// so a run stopped before leaves the old script of that name as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kOldScript = "echo the old script\r\n";

using Making = testing_support::WayOfMaking;
using testing_support::ways_of_making;

// The entries of `dir` other than `known`.
std::vector<std::string> others(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> left;
  for (const std::string& name : testing_support::entries(dir.path()))
    if (std::find(known.begin(), known.end(), name) == known.end()) left.push_back(name);
  return left;
}

// A makefile whose walk begins the script at once (EARLY is rebuilt first)
// and then writes a line to standard output for each of thousands of
// archives that are not there.
std::string talkative_makefile() {
  std::string makefile = "all : late early\n\techo all\nearly :\n\techo early\nlate :\n";
  for (int line = 0; line < 250; ++line) {
    for (int i = 0; i < 20; ++i) makefile += "M" + std::to_string(line * 20 + i) + ".ARC\\X ";
    makefile += "\n";
  }
  return makefile + "\techo late\n";
}

// Reads `count` bytes (or up to the end) of the pipe `fd`.
void read_some(int fd, std::size_t count) {
  char buffer[4096];
  while (count > 0) {
    ssize_t got = read(fd, buffer, count < sizeof buffer ? count : sizeof buffer);
    if (got <= 0) return;
    count -= static_cast<std::size_t>(got);
  }
}

// Reads the pipe `fd` to its end.
void drain(int fd) { read_some(fd, static_cast<std::size_t>(-1)); }

TEST(MakeInterrupted, ASignalLeavesTheOldScriptAsItWas) {
  SKIP_ON_WINDOWS("signals sent to a running program");
  for (const Making& making : ways_of_making()) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", the script made " + making.name);
      TempDir dir;
      write_file(dir / "makefile", talkative_makefile());
      write_file(dir / "keep.bat", kOldScript);
      // With its standard output a pipe that nobody reads, dosmake waits in
      // the middle of its walk once the pipe is full, with the script begun.
      testing_support::Started make =
          testing_support::start_program(DOSMAKE_BINARY, {"-okeep.bat"}, dir.path(), making.env);
      ASSERT_TRUE(testing_support::wait_until_held_up_writing(make.pid));
      if (making.unnamed) {
        EXPECT_GE(testing_support::size_of_unnamed_file(make.pid, dir.path()), 0) << "no script begun";
      }
      kill(make.pid, signal_number);
      int status = 0;
      waitpid(make.pid, &status, 0);
      close(make.out);
      // dosmake ends as the signal would have ended it...
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      // ...and nothing of the new script is left.
      EXPECT_EQ(read_file(dir / "keep.bat"), kOldScript);
      EXPECT_EQ(testing_support::entries(dir.path()), (std::vector<std::string>{"keep.bat", "makefile"}));
    }
  }
}

TEST(MakeInterrupted, RunningOutOfMemoryLeavesTheOldScriptAsItWas) {
  SKIP_ON_WINDOWS("an address-space limit (ulimit -v) through /bin/sh");
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  // The script is begun for EARLY; then the walk reads a directory whose
  // listing takes more memory than the limit leaves.
  TempDir dir;
  write_file(dir / "makefile", "all : big\\x.c early\n\techo all\nearly :\n\techo early\n");
  write_file(dir / "keep.bat", kOldScript);
  mkdir((dir / "big").c_str(), 0755);
  const std::string padding(240, 'n');
  for (int i = 0; i < 25000; ++i) {
    int fd = open((dir / ("big/" + padding + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  for (const Making& making : ways_of_making()) {
    SCOPED_TRACE(std::string("the script made ") + making.name);
    // Without threads fetching ahead, the directory is read during the walk.
    std::vector<std::string> env = making.env;
    env.push_back("DOSMAKE_THREADS=0");
    auto r = testing_support::run_program(
        "/bin/sh", {"-c", "ulimit -v 16000 && exec " + std::string(DOSMAKE_BINARY) + " -okeep.bat"}, dir.path(), {},
        env);
    EXPECT_EQ(r.err, "Can't alloc -- out of memory (aborting!)\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(dir / "keep.bat"), kOldScript);
    EXPECT_EQ(testing_support::entries(dir.path()), (std::vector<std::string>{"big", "keep.bat", "makefile"}));
  }
}

// A project of 100,000 objects, each rebuilt by a line of the script, and,
// spread among them, four targets that each depend on 3,000 archives that
// are not there, for each of which dosmake writes a line to standard
// output: more than a pipe holds, so that with its output unread dosmake
// waits there, at four points of its script.
std::string hundred_thousand_objects() {
  const int objects = 100000;
  // (A line that begins with a blank holds a command.)
  auto add_word = [](std::string* text, const std::string& word) {
    *text += (text->back() == '\n' ? "" : " ") + word;
  };
  std::string makefile = "all :";
  for (int i = 0; i < objects; ++i) {
    add_word(&makefile, "o" + std::to_string(i));
    if (i % (objects / 4) == objects / 8) add_word(&makefile, "burst" + std::to_string(i));
    if (i % 20 == 19) makefile += "\n";
  }
  makefile += "\n\techo all\n";
  for (int i = 0; i < objects; ++i) makefile += "o" + std::to_string(i) + " :\n\tcc -c s" + std::to_string(i) + ".c\n";
  for (int i = objects / 8; i < objects; i += objects / 4) {
    makefile += "burst" + std::to_string(i) + " :";
    for (int j = 0; j < 3000; ++j) {
      add_word(&makefile, "B" + std::to_string(i) + "_" + std::to_string(j) + ".ARC\\X");
      if (j % 20 == 19) makefile += "\n";
    }
    makefile += "\n";
  }
  return makefile;
}

// SIGKILL (or the out-of-memory killer, or a power cut) leaves no chance to
// clean up: killed at any moment, dosmake leaves the directory with the old
// script as it was, or with the whole new script, and nothing else.  (The
// named temporary file, where the file system makes none without a name,
// is the one thing such a kill leaves behind.)
TEST(MakeInterrupted, AKillAtAnyMomentLeavesTheOldScriptOrTheWholeNewOne) {
  SKIP_ON_WINDOWS("SIGKILL, and files without a name");
  TempDir dir;
  write_file(dir / "makefile", hundred_thousand_objects());
  const std::vector<std::string> run_files = {"keep.bat", "makefile"};
  // The whole script, and the standard output that comes with it.
  auto whole = testing_support::run_program(DOSMAKE_BINARY, {"-okeep.bat"}, dir.path());
  ASSERT_EQ(whole.exit_code, 0);
  const std::string script = read_file(dir / "keep.bat");
  ASSERT_EQ(script.substr(script.size() - 17), "delbat keep.bat\r\n");
  const std::size_t burst = whole.out.size() / 4;  // what each of the four targets prints
  int partial_scripts = 0;  // kills that came while the script was half written
  for (const Making& making : ways_of_making()) {
    // Killed while the walk waits at each of the four points (the standard
    // output read up to it), then while the script is finished and put in
    // place (everything read, the kill a while after dosmake's end).
    struct Moment {
      std::size_t read;  // bytes of its standard output read before the kill
      int delay_us;      // -1: the kill waits until dosmake waits at a point; else the time after all was read
    };
    std::vector<Moment> moments = {{0, -1}, {burst, -1}, {2 * burst, -1}, {3 * burst, -1}};
    for (int delay_us : {0, 3000, 30000}) moments.push_back({whole.out.size(), delay_us});
    if (!making.unnamed) moments = {{2 * burst, -1}};  // for the fallback, what shows its stray file
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string("the script made ") + making.name + ", killed after " + std::to_string(moment.read) +
                   " bytes of output and " + std::to_string(moment.delay_us) + " us");
      write_file(dir / "keep.bat", kOldScript);
      testing_support::Started make =
          testing_support::start_program(DOSMAKE_BINARY, {"-okeep.bat"}, dir.path(), making.env);
      read_some(make.out, moment.read);
      std::thread reader;
      if (moment.delay_us < 0) {
        ASSERT_TRUE(testing_support::wait_until_held_up_writing(make.pid));
        long long size = testing_support::size_of_unnamed_file(make.pid, dir.path());
        if (size > 0 && static_cast<std::size_t>(size) < script.size()) ++partial_scripts;
      } else {
        reader = std::thread(drain, make.out);
        usleep(static_cast<useconds_t>(moment.delay_us));
      }
      kill(make.pid, SIGKILL);
      int status = 0;
      waitpid(make.pid, &status, 0);
      if (reader.joinable()) reader.join();
      close(make.out);
      std::string left = read_file(dir / "keep.bat");
      EXPECT_TRUE(left == kOldScript || left == script) << "keep.bat holds " << left.size() << " bytes";
      std::vector<std::string> strays = others(dir, run_files);
      if (making.unnamed || left == script) {
        EXPECT_EQ(strays, std::vector<std::string>{});
      } else {
        EXPECT_LE(strays.size(), 1u);
        for (const std::string& name : strays) {
          EXPECT_EQ(name.substr(0, 10), ".keep.bat~");
          std::remove((dir / name).c_str());
        }
      }
    }
  }
  // Whatever order the walk takes, at least two of the four points lie
  // within the writing of the script.
  EXPECT_GE(partial_scripts, 2);
}

// When the complete script cannot take its place, the run fails as a
// failed write does, and what took the name stays: here a directory.
TEST(MakeInterrupted, AScriptThatCannotTakeItsPlaceIsAFailedWrite) {
  SKIP_ON_WINDOWS("a program held up in the middle of its run");
  TempDir dir, elsewhere;
  write_file(dir / "makefile", talkative_makefile());
  write_file(dir / "keep.bat", kOldScript);
  testing_support::Started make = testing_support::start_program(
      "/bin/sh", {"-c", "exec " DOSMAKE_BINARY " -okeep.bat 2>'" + elsewhere / "err" + "'"}, dir.path());
  ASSERT_TRUE(testing_support::wait_until_held_up_writing(make.pid));
  std::remove((dir / "keep.bat").c_str());
  write_file(dir / "keep.bat/inside", "a directory of the name");
  drain(make.out);
  int status = 0;
  waitpid(make.pid, &status, 0);
  close(make.out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_EQ(read_file(elsewhere / "err"), "Cannot write: 'keep.bat'\n");
  EXPECT_EQ(testing_support::entries(dir.path()), (std::vector<std::string>{"keep.bat", "makefile"}));
  EXPECT_EQ(testing_support::entries(dir / "keep.bat"), std::vector<std::string>{"inside"});
}

}  // namespace
