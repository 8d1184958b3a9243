// dosmake stopped while its script is being written: by a signal, or by
// running out of memory.  Nobody must find half a script afterwards, so
// the script it was writing is gone, and so is the old script it replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// A makefile whose walk creates the script at once (EARLY is rebuilt first)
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

// Runs dosmake -okeep.bat in `dir` with its standard output a pipe that
// nobody reads: once the pipe is full, dosmake waits in the middle of its
// walk, with the script open.  When the script has been created, sends
// `signal_number` and returns the wait status.
int stop_while_writing(const TempDir& dir, int signal_number) {
  testing_support::Started make = testing_support::start_program(DOSMAKE_BINARY, {"-okeep.bat"}, dir.path());
  // The old script is emptied when the new one is created.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (read_file(dir / "keep.bat") == kOldScript && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  kill(make.pid, signal_number);
  int status = 0;
  waitpid(make.pid, &status, 0);
  close(make.out);
  return status;
}

TEST(MakeInterrupted, NoHalfWrittenScriptSurvivesASignal) {
  SKIP_ON_WINDOWS("signals sent to a running program");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    write_file(dir / "makefile", talkative_makefile());
    write_file(dir / "keep.bat", kOldScript);
    int status = stop_while_writing(dir, signal_number);
    // dosmake ends as the signal would have ended it...
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal_number) << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    // ...but first removes the script it was writing.
    EXPECT_FALSE(file_exists(dir / "keep.bat")) << strsignal(signal_number);
  }
}

TEST(MakeInterrupted, NoHalfWrittenScriptSurvivesRunningOutOfMemory) {
  SKIP_ON_WINDOWS("an address-space limit (ulimit -v) through /bin/sh");
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  // The script is created for EARLY; then the walk reads a directory whose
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
  // Without threads fetching ahead, the directory is read during the walk.
  auto r = testing_support::run_program(
      "/bin/sh", {"-c", "ulimit -v 16000 && exec " + std::string(DOSMAKE_BINARY) + " -okeep.bat"}, dir.path(), {},
      {"DOSMAKE_THREADS=0"});
  EXPECT_EQ(r.err, "Can't alloc -- out of memory (aborting!)\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(file_exists(dir / "keep.bat"));
}

}  // namespace
