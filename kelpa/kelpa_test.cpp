// End-to-end tests: the real kelpa binary on real files in temporary
// directories, checking standard output, the exit code and the new file
// byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/kelpa_runs.h"

namespace {

using namespace kelpa_e2e;
using testing_support::file_exists;

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const std::string NUMBERS = crlf({"1", "2", "3", "4", "5", "6", "7", "8"});

TEST(Kelpa, EdgeCases) {
  struct Case {
    const char* name;
    // In this text and in the script a lone LF is data and a Ctrl-Z ends the text. The script ".D
    // 1 1\n.I 2 0\n" is therefore one command whose rest, the .I included, is skipped, and the old
    // text "a\nb\n" is a single line that gains a CR LF.
    std::string old_file;
    std::string script;
    // The numbers are read before the mark and the letter are judged, which decides the message:
    // "hello world again" has h as its mark, e as its letter and llo as N, so it ends with error
    // 106 at 0002:0024 and not with the format error. An empty line before a command likewise
    // makes CR the mark, LF the letter and .I the number.
    std::string out;                      // standard output
    int exit_code;
    // An empty string is not the same as nothing: the delete of 2^31 - 1 lines must leave a new
    // file of 0 bytes, while {} asks for no file.
    std::optional<std::string> new_file;  // nothing: no new file is left
  } cases[] = {
      {"an empty script copies every line", "one\ntwo\r\nthree", "", summary(2, 2),
       0, "one\ntwo\r\nthree\r\n"},
      {"a script of a Ctrl-Z alone is empty", "a\r\nb\r\n", "\x1a.I 0 1\r\nx\r\n", summary(2, 2), 0,
       crlf({"a", "b"})},
      {"insert at 0 goes before the first line", crlf({"1", "2"}), ".I 0 2\r\nA\r\nB\r\n",
       summary(2, 4), 0, crlf({"A", "B", "1", "2"})},
      {"delete of the first line", crlf({"1", "2"}), ".D 1 1\r\n", summary(2, 1), 0, crlf({"2"})},
      {"a delete in the middle", NUMBERS, ".D 3 2\r\n", summary(8, 6), 0,
       crlf({"1", "2", "5", "6", "7", "8"})},
      {"an insert of 0 lines copies up to N", NUMBERS, ".I 3 0\r\n", summary(8, 8), 0, NUMBERS},
      {"a delete of 0 lines copies up to N - 1", NUMBERS, ".D 4 0\r\n", summary(8, 8), 0, NUMBERS},
      {"a command behind the lines taken acts at the current place", NUMBERS,
       ".I 5 1\r\nnew\r\n.D 2 1\r\n", summary(8, 8), 0,
       crlf({"1", "2", "3", "4", "5", "new", "7", "8"})},
      {"missing text lines are empty", crlf({"1", "2"}), ".I 1 3\r\nx\r\n", summary(2, 5), 0,
       crlf({"1", "x", "", "", "2"})},
      {"a delete past the end still counts its lines", crlf({"1", "2"}), ".D 2 5\r\n",
       summary(6, 1), 0, crlf({"1"})},
      {"an insert past the end copies empty lines up to N", crlf({"1"}), ".I 3 1\r\nx\r\n",
       summary(3, 4), 0, crlf({"1", "", "", "x"})},
      {"many empty lines past the end", crlf({"1"}), ".I 150000 1\r\nx\r\n",
       summary(150000, 150001), 0, crlf({"1"}) + repeated("\r\n", 149999) + crlf({"x"})},
      {"many text lines missing at the script's end", crlf({"1"}), ".I 0 150000\r\n",
       summary(1, 150001), 0, repeated("\r\n", 150000) + crlf({"1"})},
      {"a delete of 2^31 - 1 lines", crlf({"1", "2"}), ".D 1 $7FFFFFFF\r\n",
       summary(2147483647, 0), 0, ""},
      {"lower-case i", NUMBERS, ".i 0 1\r\nx\r\n", "delta-script format error\r\n", 1, {}},
      {"lower-case d", NUMBERS, ".d 1 1\r\n", "delta-script format error\r\n", 1, {}},
      {"a wrong mark", NUMBERS, "*I 0 1\r\nx\r\n", "delta-script format error\r\n", 1, {}},
      {"an empty last line", NUMBERS, ".D 1 1\r\n\r\n", "delta-script format error\r\n", 1, {}},
      {"a mark at the end of the text", NUMBERS, ".", "delta-script format error\r\n", 1, {}},
      {"plain text is an invalid number", NUMBERS, "hello world again\r\n",
       "Runtime error 106 at 0002:0024.\r\n", 106, {}},
      {"an invalid number wins over a wrong letter", NUMBERS, ".X y 1\r\n",
       "Runtime error 106 at 0002:0024.\r\n", 106, {}},
      {"an invalid count", NUMBERS, ".I 1 two\r\n", "Runtime error 106 at 0002:0025.\r\n", 106, {}},
      {"an empty line before a command makes N of the next mark", NUMBERS, "\r\n.I 0 1\r\n",
       "Runtime error 106 at 0002:0024.\r\n", 106, {}},
      {"hexadecimal and signed numbers", NUMBERS, ".I $2 +1\r\nx\r\n.D +$4 $1\r\n.I 5 -3\r\n",
       summary(8, 8), 0, crlf({"1", "2", "x", "3", "5", "6", "7", "8"})},
      {"a negative N acts at the current place", NUMBERS, ".I 2 0\r\n.D -5 2\r\n", summary(8, 6),
       0, crlf({"1", "2", "5", "6", "7", "8"})},
      {"no blank is needed after the letter", crlf({"1", "2"}), ".I1 1\r\nx\r\n", summary(2, 3), 0,
       crlf({"1", "x", "2"})},
      {"a count on the next line, whose rest is skipped", crlf({"1", "2"}),
       ".I 1\r\n1 more words\r\nx\r\n", summary(2, 3), 0, crlf({"1", "x", "2"})},
      {"the rest of a command line is ignored", crlf({"1", "2"}), ".I 1 1 a comment\r\nx\r\n",
       summary(2, 3), 0, crlf({"1", "x", "2"})},
      {"text lines are not parsed", crlf({"1"}), ".I 0 1\r\n.D 1 1\r\n", summary(1, 2), 0,
       crlf({".D 1 1", "1"})},
      {"lines of 300 characters are kept whole", std::string(300, 'o') + "\r\n",
       ".I 0 1\r\n" + std::string(300, 't') + "\r\n", summary(1, 2), 0,
       crlf({std::string(300, 't'), std::string(300, 'o')})},
      {"a Ctrl-Z inside the old file ends it", "1\r\n2x\x1ay\r\n3\r\n", ".I 4 1\r\nend\r\n",
       summary(4, 5), 0, crlf({"1", "2x", "", "", "end"})},
      {"a Ctrl-Z inside the script ends it", crlf({"1"}), ".I 0 1\r\nx\x1a\r\n.I 0 1\r\ny\r\n",
       summary(1, 2), 0, crlf({"x", "1"})},
      {"a last line without line end", "a\r\nb", "", summary(2, 2), 0, crlf({"a", "b"})},
      {"lines ended by LF alone are one line", "a\nb\n", "", summary(1, 1), 0, "a\nb\n\r\n"},
      {"a script with LF line ends is one line", crlf({"1", "2"}), ".D 1 1\n.I 2 0\n",
       summary(2, 1), 0, crlf({"2"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Inputs inputs(dir, c.old_file, c.script);
    RunResult result = kelpa(dir);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, c.exit_code);
    if (c.new_file) {
      EXPECT_EQ(read_file(dir / "new.txt"), *c.new_file);
    } else {
      EXPECT_FALSE(file_exists(dir / "new.txt"));
    }
    // others leaves out the known names without asking that they exist, so one list serves
    // successes and failures; a temporary file left behind would show up here.
    EXPECT_EQ(others(dir, {"delta.scr", "new.txt", "old.txt"}), std::vector<std::string>{});
  }
}

// Compared byte for byte with what kelpa/ending.cpp writes, so the two texts must change together.
// The \n\r order is part of that: after the CR LF before it, it makes an empty line.
const std::string kUsage =
    "KELPA - delta-script application\r\n"
    "\n\rusage:  KELPA <oldfile> <newfile> <deltascript>\r\n"
    "\n\r   <deltascript> is applied to <oldfile>, creating <newfile>\r\n"
    "\n\r   Delta scripts come from ZUNG in its insert/delete mode, or from mkdelta.\r\n"
    "   ZUNG is part of the KOVA version-control system,\r\n"
    "   written and supported by the KOVA development team.\r\n";

// --help and --version count as options only when they are the sole argument. Among two or four
// arguments they give the usage text and exit code 1, though --help alone prints the same text
// with 0.
TEST(Kelpa, UsageForAnyOtherNumberOfArguments) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"old.txt", "new.txt"}, {"old.txt", "new.txt", "delta.scr", "more.txt"},
           {"--help", "new.txt", "delta.scr", "more.txt"}, {"--version", "x"}}) {
    TempDir dir;
    Inputs inputs(dir, "1\r\n", "");
    RunResult result = kelpa(dir, args);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(file_exists(dir / "new.txt")) << args.size() << " arguments";
  }
}

TEST(Kelpa, HelpAndVersionAlone) {
  TempDir dir;
  RunResult help = kelpa(dir, {"--help"});
  EXPECT_EQ(help.out, kUsage);
  EXPECT_EQ(help.exit_code, 0);
  RunResult version = kelpa(dir, {"--version"});
  EXPECT_EQ(version.out, "kelpa " DOSMAKE_VERSION "\r\n");
  EXPECT_EQ(version.exit_code, 0);
  // Anywhere else they are file names like any other.
  RunResult named = kelpa(dir, {"--help", "new.txt", "delta.scr"});
  EXPECT_EQ(named.out, "File not found: --help\r\n");
  EXPECT_EQ(named.exit_code, 1);
}

// The messages show the order of the opens: with both inputs missing the old file is named, and a
// missing script is reported with no new file left behind. A directory does not pass as an input
// or as the new file, even when typed in another case.
TEST(Kelpa, FilesThatCannotBeOpened) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"missing.txt", "new.txt", "delta.scr"}, "File not found: missing.txt\r\n"},
      {{"old.txt", "new.txt", "missing.scr"}, "File not found: missing.scr\r\n"},
      {{"missing.txt", "new.txt", "missing.scr"}, "File not found: missing.txt\r\n"},
      {{"sub", "new.txt", "delta.scr"}, "File not found: sub\r\n"},
      {{"old.txt", "new.txt", "SUB"}, "File not found: SUB\r\n"},
      {{"nodir/old.txt", "new.txt", "delta.scr"}, "File not found: nodir/old.txt\r\n"},
      {{"old.txt", "nodir\\new.txt", "delta.scr"}, "Could not create: nodir\\new.txt\r\n"},
      {{"old.txt", "sub", "delta.scr"}, "Could not create: sub\r\n"},
      {{"old.txt", "sub/", "delta.scr"}, "Could not create: sub/\r\n"},
      {{"old.txt", "SUB", "delta.scr"}, "Could not create: SUB\r\n"},  // a directory in another case
  };
  for (const Case& c : cases) {
    TempDir dir;
    Inputs inputs(dir, "1\r\n", "");
    mkdir((dir / "sub").c_str(), 0755);
    RunResult result = kelpa(dir, c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, 1);
    // new.txt is not among the known names here, so a new file created and then left would fail
    // the test.
    EXPECT_EQ(others(dir, {"delta.scr", "old.txt", "sub"}), std::vector<std::string>{});
    EXPECT_EQ(testing_support::entries(dir / "sub"), std::vector<std::string>{});
  }
}

// Either case and either separator leads to the entry that exists. The summary shows the argument
// as typed but in upper case, so sub\Fresh-1.out becomes SUB\FRESH-1.OUT, while the file on disk
// keeps the typed case.
TEST(Kelpa, NamesAreFoundInAnyCase) {
  TempDir dir;
  write_file(dir / "Old.Txt", crlf({"1", "2"}));
  write_file(dir / "Sub/DELTA.scr", ".D 1 1\r\n");
  // Longer than the 3 bytes that replace it, so an overwrite without truncation would leave a
  // visible rest.
  write_file(dir / "Sub/NEW.TXT", "previous content, longer than the new one\r\n");
  RunResult result = kelpa(dir, {"OLD.TXT", "sub/new.txt", "SUB\\delta.SCR"});
  EXPECT_EQ(result.out, summary(2, 1, "SUB/NEW.TXT"));
  EXPECT_EQ(read_file(dir / "Sub/NEW.TXT"), crlf({"2"}));
  EXPECT_FALSE(testing_support::entry_exists(dir / "Sub/new.txt"));

  // A name that matches nothing is created as typed.
  result = kelpa(dir, {"old.txt", "sub\\Fresh-1.out", "sub/delta.scr"});
  EXPECT_EQ(result.out, summary(2, 1, "SUB\\FRESH-1.OUT"));
  EXPECT_EQ(read_file(dir / "Sub/Fresh-1.out"), crlf({"2"}));
}

// Creating the new file would destroy an input before it is read.
TEST(Kelpa, RefusesToCreateAnInputAgain) {
  // Symbolic links only where the tests may make them (not on Windows).
  const bool links = !testing_support::on_windows();
  for (std::string name : {"old.txt", "OLD.TXT", "./old.txt", "sub\\..\\old.txt", "link.txt",
                           "hard.txt", "delta.scr", "Delta.Scr", "script-link"}) {
    if (!links && name.find("link") != std::string::npos) continue;
    TempDir dir;
    Inputs inputs(dir, crlf({"1", "2"}), ".D 1 1\r\n");
    mkdir((dir / "sub").c_str(), 0755);
    // A hard link has no target to follow, so comparing resolved paths would miss it; only the
    // identity of the file itself gives it away.
    ASSERT_EQ(link((dir / "old.txt").c_str(), (dir / "hard.txt").c_str()), 0);
    if (links) {
      ASSERT_EQ(symlink("old.txt", (dir / "link.txt").c_str()), 0);
      ASSERT_EQ(symlink((dir / "delta.scr").c_str(), (dir / "script-link").c_str()), 0);
    }
    RunResult result = kelpa(dir, {"old.txt", name, "delta.scr"});
    EXPECT_EQ(result.out, "Could not create: " + name + "\r\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(others(dir, {"delta.scr", "hard.txt", "link.txt", "old.txt", "script-link", "sub"}),
              std::vector<std::string>{});
  }
}

// A name is used whole: cutting it would name another file.
TEST(Kelpa, LongNamesAreNotCut) {
  TempDir dir;
  std::string stem(78, 'n');
  std::string old_name = stem + "-old-version.txt";
  std::string new_name = stem + "x-new-version.txt";
  // new_name has 95 characters, and its first 79 are the 78 n's and the x. If kelpa cut names
  // there, it would write over this file, whose content is checked at the end.
  std::string cut_new_name = new_name.substr(0, 79);
  write_file(dir / old_name, crlf({"1"}));
  write_file(dir / cut_new_name, "untouched");
  write_file(dir / "delta.scr", ".I 1 1\r\nlast\r\n");
  RunResult result = kelpa(dir, {old_name, new_name, "delta.scr"});
  std::string upper_name(78, 'N');
  EXPECT_EQ(result.out, summary(1, 2, upper_name + "X-NEW-VERSION.TXT"));
  EXPECT_EQ(read_file(dir / new_name), crlf({"1", "last"}));
  EXPECT_EQ(read_file(dir / cut_new_name), "untouched");
}

// Writes to /dev/full fail with ENOSPC, so the outcome depends on when a block is first written.
// The 6 bytes of two short lines wait until the close and give error 101 at 0003:0031, while a
// block that fills up during the run gives the write error with exit code 1. In the last two cases
// the script is wrong as well, and the failure met first wins: with only 3 bytes buffered, nothing
// has been written when .X is read.
TEST(Kelpa, FullDisk) {
  struct Case {
    const char* name;
    std::string old_file;
    std::string script;
    std::string out;
    int exit_code;
  } cases[] = {
      {"an output of less than a block fails at the close", crlf({"1", "2"}), "",
       "Runtime error 101 at 0003:0031.\r\n", 101},
      {"an output of many blocks fails while lines are written", many_lines(5000), "",
       "write error - disk full?\r\n", 1},
      {"a full block is met before a later format error", many_lines(50), ".I 40 0\r\n.X\r\n",
       "write error - disk full?\r\n", 1},
      {"a partial block is not written before a format error", crlf({"1"}), ".I 1 0\r\n.X\r\n",
       "delta-script format error\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Inputs inputs(dir, c.old_file, c.script);
    RunResult result = kelpa(dir, {"old.txt", "/dev/full", "delta.scr"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, c.exit_code);
  }
}

// A file-size limit of 512 bytes stops the new file, which is then not
// made at all: what counts for the message is whether byte 512 falls in a
// full 128-byte block or in the last, partial one.  kelpa takes the limit
// as a failed write by itself, whatever it inherits for SIGXFSZ.
TEST(Kelpa, FileSizeLimit) {
  SKIP_ON_WINDOWS("a file-size limit (ulimit -f, SIGXFSZ)");
  std::string line(30, '-');  // 32 bytes with its line end
  struct Case {
    const char* name;
    // 16 lines are 512 bytes and just fit. The tail x makes 515, and the 3 bytes too many lie in
    // the last, partial block: error 101 at the close. 20 lines are 640 bytes, five full blocks,
    // and 19 lines with the tail of 60 are 670; both pass the limit in the fifth block, bytes 512
    // to 639, which is full and gives the write error.
    int lines;     // lines of 32 bytes in the new file
    std::string tail;  // and a last line
    std::string out;
    int exit_code;
  } cases[] = {
      {"the output fits", 16, "", summary(16, 16), 0},
      {"the limit falls in the last block", 16, "x", "Runtime error 101 at 0003:0031.\r\n", 101},
      {"the limit falls in a last block that is full", 20, "", "write error - disk full?\r\n", 1},
      {"the limit falls in a full block", 19, std::string(60, 'x'),
       "write error - disk full?\r\n", 1},
      {"the limit falls early in a large output", 2000, "", "write error - disk full?\r\n", 1},
      {"the limit falls in a long line", 2, std::string(300000, 'x'), "write error - disk full?\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> lines(static_cast<std::size_t>(c.lines), line);
    // An empty tail adds nothing; pushed anyway, it would be an empty line of 2 bytes and take the
    // 16 lines past the limit.
    if (!c.tail.empty()) lines.push_back(c.tail);
    std::string expected = crlf(lines);
    Inputs inputs(dir, expected, "");
    RunResult result =
        shell(dir, "ulimit -f 1; exec \"$KELPA\" old.txt new.txt delta.scr");
    EXPECT_EQ(result.out, c.exit_code == 0 ? summary(static_cast<int>(lines.size()),
                                                     static_cast<int>(lines.size()))
                                           : c.out);
    EXPECT_EQ(result.exit_code, c.exit_code);
    if (c.exit_code == 0) {
      EXPECT_EQ(read_file(dir / "new.txt"), expected);
    } else {
      EXPECT_FALSE(file_exists(dir / "new.txt"));
    }
    EXPECT_EQ(others(dir, {"delta.scr", "new.txt", "old.txt"}), std::vector<std::string>{});
  }
}

TEST(Kelpa, FailedReadsAreRunTimeErrors) {
  SKIP_ON_WINDOWS("a file whose reads fail (/proc/self/mem)");
  TempDir dir;
  Inputs inputs(dir, crlf({"1"}), "");
  // Reading the start of a process's memory fails with an I/O error.
  RunResult result = kelpa(dir, {"/proc/self/mem", "new.txt", "delta.scr"});
  // 161 is the code for EIO while reading. The first operation to fail on either input is the test
  // for the end of the text, hence the offsets 0011 and 0021; the segment tells the old file from
  // the script.
  EXPECT_EQ(result.out, "Runtime error 161 at 0001:0011.\r\n");
  EXPECT_EQ(result.exit_code, 161);
  result = kelpa(dir, {"old.txt", "new.txt", "/proc/self/mem"});
  EXPECT_EQ(result.out, "Runtime error 161 at 0002:0021.\r\n");
  EXPECT_EQ(result.exit_code, 161);
}

TEST(Kelpa, AMessageThatCannotBeWrittenIsARunTimeError) {
  SKIP_ON_WINDOWS("a full device (/dev/full) as standard output, through /bin/sh");
  TempDir dir;
  Inputs inputs(dir, crlf({"1", "2"}), ".D 1 1\r\n");
  RunResult result = shell(dir, "exec \"$KELPA\" old.txt new.txt delta.scr >/dev/full");
  // The failed summary line makes 101 of a run that succeeded, and the new file stays in place.
  // The error report goes to the same full device, so the exit code is the only sign left.
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(read_file(dir / "new.txt"), crlf({"2"}));
  result = shell(dir, "exec \"$KELPA\" missing new.txt delta.scr >/dev/full");
  EXPECT_EQ(result.exit_code, 101);
  // The usage text is written without a check.
  result = shell(dir, "exec \"$KELPA\" >/dev/full");
  EXPECT_EQ(result.exit_code, 1);
}

// Ctrl-Break: exit code 255 and no message.
TEST(Kelpa, BreakEndsTheRun) {
  SKIP_ON_WINDOWS("signals sent to a running program");
  TempDir dir;
  write_file(dir / "delta.scr", "");
  std::string fifo = dir / "old.txt";
  // A pipe as the old file keeps kelpa waiting for input, so the signal finds it still running.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across exec; this gives kelpa the default state, whatever
    // the test runner had.
    signal(SIGINT, SIG_DFL);
    execl(KELPA_BINARY, KELPA_BINARY, "old.txt", "new.txt", "delta.scr", nullptr);
    _exit(127);
  }
  // With this end still open in the test, the read from out[0] below would wait forever instead of
  // finding the end.
  close(out[1]);
  // Once kelpa has opened the old file for reading, it waits for its lines.
  int writer = open_pipe_for_writing(fifo);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "1\r\n", 3), 3);
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Closed only after the run has ended: an earlier close would end the old file and could let
  // kelpa finish normally.
  close(writer);
  // The signal must lead to a regular exit with 255, not to a death by SIGINT.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  char byte;
  EXPECT_EQ(read(out[0], &byte, 1), 0) << "no message";
  close(out[0]);
  EXPECT_EQ(others(dir, {"delta.scr", "old.txt"}), std::vector<std::string>{}) << "no new file";
}

}  // namespace
