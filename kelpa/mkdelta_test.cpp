// End-to-end tests of mkdelta: the real script compares two DOS text files,
// and the real kelpa must rebuild the new file's lines from the old file and
// the script that mkdelta wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

using Lines = std::vector<std::string>;

// The text of lines, each ended with CR LF.
std::string crlf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Runs mkdelta in `dir`, with its temporary files in dir/tmp.
RunResult mkdelta(const TempDir& dir, const std::vector<std::string>& args) {
  write_file(dir / "tmp/.keep", "");
  return testing_support::run_program(MKDELTA_SCRIPT, args, dir.path(), {},
                                      {"TMPDIR=" + dir / "tmp"});
}

// What a delta script made by mkdelta gave.
struct Rebuilt {
  std::string script;
  std::string file;  // what kelpa wrote from the old file and the script
};

// Makes the script from `old_text` to `new_text` with mkdelta and applies it
// to `old_text` with kelpa.
Rebuilt rebuild(const std::string& old_text, const std::string& new_text) {
  TempDir dir;
  write_file(dir / "old.txt", old_text);
  write_file(dir / "new.txt", new_text);
  RunResult made = mkdelta(dir, {"old.txt", "new.txt"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(made.err, "");
  write_file(dir / "delta.scr", made.out);
  RunResult applied = testing_support::run_program(
      KELPA_BINARY, {"old.txt", "copy.txt", "delta.scr"}, dir.path());
  EXPECT_EQ(applied.exit_code, 0) << applied.out;
  return {made.out, read_file(dir / "copy.txt")};
}

// Shows a file's bytes with the control characters spelled out, so that a
// failed comparison can be read.
std::string visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') shown += "<CR>";
    else if (c == '\n') shown += "<LF>\n";
    else if (c < 32 || c >= 127) shown += "<" + std::to_string(c) + ">";
    else shown += static_cast<char>(c);
  }
  return shown;
}

const std::string NUMBERS = crlf({"1", "2", "3", "4", "5", "6", "7", "8"});

TEST(Mkdelta, RebuildsTheNewFile) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux (tests/windows checks kelpa.exe on a delta script it made)");
  struct Case {
    const char* name;
    std::string old_file;
    std::string new_file;
    // What kelpa writes, when it is not the new file itself: the new file
    // cut at its Ctrl-Z, every line ended with CR LF.
    std::optional<std::string> normalised;
  } cases[] = {
      {"identical files", NUMBERS, NUMBERS, {}},
      {"an empty old file", "", crlf({"a", "b"}), {}},
      {"an empty new file", NUMBERS, "", {}},
      {"both empty", "", "", {}},
      {"insert at the start", NUMBERS, crlf({"0"}) + NUMBERS, {}},
      {"insert at the end", NUMBERS, NUMBERS + crlf({"9", "10"}), {}},
      {"insert in the middle", NUMBERS, crlf({"1", "2", "3", "3a", "3b", "4", "5", "6", "7", "8"}),
       {}},
      {"delete at the start", NUMBERS, crlf({"3", "4", "5", "6", "7", "8"}), {}},
      {"delete at the end", NUMBERS, crlf({"1", "2", "3", "4", "5"}), {}},
      {"changes everywhere", NUMBERS, crlf({"one", "2", "3", "4a", "4b", "6", "seven", "8", "nine"}),
       {}},
      {"lines that begin with a dot", crlf({".I 0 1", "text", ".D 1 1"}),
       crlf({".", ".I 0 1", ".D 1 1", ".x", "text"}), {}},
      {"lines that look like diff's output", crlf({"a1 1", "x", "d2 1"}),
       crlf({"d1 1", "x", "\\ No newline at end of file", "a1 1"}), {}},
      {"backslashes and what looks like their escapes", crlf({"a\\nb", "c\\\\d", "\\", "e\\"}),
       crlf({"a\nb", "c\\d", "\\\\", "e\\", "f\\n"}), {}},
      {"lines holding a lone LF", "one\ntwo\r\n\nthree\r\nfour\n\r\n\n\r\n",
       crlf({"one\ntwo", "\n", "four\n", "\nthree", "\n\n"}), {}},
      {"a lone CR ends a line of the old file", "a\rb\r\rc\r", crlf({"a", "x", "", "c"}), {}},
      {"a lone CR ends a line of the new file", NUMBERS, "1\r2\r\r3\r\r\n4",
       crlf({"1", "2", "", "3", "", "4"})},
      {"the old file's last line has no line end", "a\r\nb\r\nc", crlf({"a", "c", "d"}), {}},
      {"the new file's last line has no line end", crlf({"a", "b"}), "a\r\nb\r\nc",
       crlf({"a", "b", "c"})},
      {"text after a Ctrl-Z in the old file", "a\r\nb\x1a" "c\r\nd\r\n", crlf({"a", "b", "d"}), {}},
      {"text after a Ctrl-Z in the new file", crlf({"a", "b"}),
       crlf({"a", "x"}) + "\x1a" + crlf({"b", "c"}), crlf({"a", "x"})},
      {"a Ctrl-Z inside a line of the new file", crlf({"a", "bc"}), "a\r\nb\x1a" "c\r\n",
       crlf({"a", "b"})},
      {"NUL bytes", crlf({"a\0b"s, "\0"s, "c"}), crlf({"\0"s, "a\0c"s, "\0\0"s, "c"}), {}},
      {"bytes above 127 and a line of 255", crlf({"\x80\xff", std::string(255, 'x')}),
       crlf({std::string(255, 'x'), "\xe9t\xe9", std::string(254, 'x') + "y"}), {}},
      {"blanks count", crlf({"a", "a ", "", "\t"}), crlf({"a ", "a", "\t", " ", ""}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuilt rebuilt = rebuild(c.old_file, c.new_file);
    EXPECT_EQ(visible(rebuilt.file), visible(c.normalised.value_or(c.new_file)))
        << "script:\n" << visible(rebuilt.script);
  }
}

// The script's commands are GNU diff's numbering, and the text lines are the
// new file's lines with CR LF.
TEST(Mkdelta, WritesDiffNumbering) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux (tests/windows checks kelpa.exe on a delta script it made)");
  struct Case {
    const char* name;
    std::string old_file;
    std::string new_file;
    std::string script;
  } cases[] = {
      {"identical files", NUMBERS, NUMBERS, ""},
      {"a change of each kind", crlf({"1", "2", "3", "4", "5"}),
       crlf({"0", "1", "2", "x\\y\nz", "4"}),
       ".I 0 1\r\n0\r\n.D 3 1\r\n.I 3 1\r\nx\\y\nz\r\n.D 5 1\r\n"},
      {"an empty old file", "", "a\r\n\r\nb", ".I 0 3\r\na\r\n\r\nb\r\n"},
      {"an empty new file", "a\rb\r\nc", "", ".D 1 3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible(rebuild(c.old_file, c.new_file).script), visible(c.script));
  }
}

// A line of DOS text (any bytes but CR and Ctrl-Z, of any length): whole lines
// that repeat, and lines made mostly of the bytes that matter to the escapes
// and to the script.
std::string random_line(std::mt19937& random) {
  static const std::string stock[] = {"", ".", ".I 0 1", ".D 1 1", "a1 1", "\\", "\\n", "\n", "end"};
  if (random() % 3 == 0) return stock[random() % std::size(stock)];
  static const std::string bytes = "ab.\\n\n \t\0\x80\xff"s;
  std::size_t length = random() % (random() % 10 == 0 ? (random() % 4 == 0 ? 3000 : 256) : 12);
  std::string line;
  for (std::size_t i = 0; i < length; ++i)
    line += random() % 8 == 0 ? static_cast<char>(random() % 256) : bytes[random() % bytes.size()];
  for (char& c : line)
    if (c == '\r' || c == '\x1a') c = 'r';
  return line;
}

Lines random_lines(std::mt19937& random, std::size_t most) {
  Lines lines(random() % (most + 1));
  for (std::string& line : lines) line = random_line(random);
  return lines;
}

// `old_lines` with some lines kept, some left out, some replaced and some
// added before them or at the end.
Lines edited(const Lines& old_lines, std::mt19937& random) {
  Lines lines;
  for (const std::string& line : old_lines) {
    switch (random() % 10) {
      case 0:
        break;
      case 1:
        lines.push_back(random_line(random));
        break;
      case 2:
        lines.push_back(random_line(random));
        lines.push_back(line);
        break;
      default:
        lines.push_back(line);
    }
  }
  for (const std::string& line : random_lines(random, 3)) lines.push_back(line);
  return lines;
}

// `lines` as DOS text.  Mixed, the lines end in CR LF, a lone CR (unless an
// LF begins the next line) or, the last one, nothing (unless it is empty),
// and the text may be followed by a Ctrl-Z and anything.
std::string dos_text(const Lines& lines, std::mt19937& random, bool mixed) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool last = i + 1 == lines.size();
    text += lines[i];
    unsigned end = mixed ? random() % 4 : 0;
    if (end == 1 && (last || lines[i + 1].substr(0, 1) != "\n")) text += "\r";
    else if (end == 2 && last && !lines[i].empty()) continue;
    else text += "\r\n";
  }
  if (mixed && random() % 3 == 0) text += "\x1a" + random_line(random) + "\r\n\x1a";
  return text;
}

TEST(Mkdelta, RandomRoundTrips) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux (tests/windows checks kelpa.exe on a delta script it made)");
  std::mt19937 random(20240501);
  for (int pair = 0; pair < 80; ++pair) {
    Lines old_lines = random_lines(random, 60);
    Lines new_lines = random() % 10 == 0 ? random_lines(random, 60) : edited(old_lines, random);
    std::string old_text = dos_text(old_lines, random, random() % 2 == 0);
    std::string new_text = dos_text(new_lines, random, random() % 2 == 0);
    SCOPED_TRACE("pair " + std::to_string(pair) + "\nold:\n" + visible(old_text) + "\nnew:\n" +
                 visible(new_text));
    ASSERT_EQ(visible(rebuild(old_text, new_text).file), visible(crlf(new_lines)));
  }
}

// Real text: the licence files Debian installs everywhere, as DOS text.
TEST(Mkdelta, RoundTripsOnLicences) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux (tests/windows checks kelpa.exe on a delta script it made)");
  const std::string licences = "/usr/share/common-licenses/";
  const std::pair<const char*, const char*> pairs[] = {
      {"GPL-2", "GPL-3"}, {"LGPL-2.1", "LGPL-3"}, {"GPL-2", "LGPL-2.1"}};
  auto dos = [&](const char* name) {
    std::string text = read_file(licences + name);
    EXPECT_NE(text, "") << name;
    std::string converted;
    for (char c : text) converted += c == '\n' ? "\r\n"s : std::string(1, c);
    return converted;
  };
  for (const auto& [first, second] : pairs) {
    std::string one = dos(first), other = dos(second);
    SCOPED_TRACE(std::string(first) + " and " + second);
    Rebuilt forward = rebuild(one, other);
    EXPECT_TRUE(forward.file == other) << "from " << first;
    EXPECT_LT(forward.script.size(), one.size() + other.size());
    EXPECT_TRUE(rebuild(other, one).file == one) << "from " << second;
  }
}

TEST(Mkdelta, RoundTripsLongLines) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux (tests/windows checks kelpa.exe on a delta script it made)");
  std::string old_text = crlf({std::string(256, 'a'), "short", std::string(1000, 'b'), "end"});
  std::string new_text =
      crlf({std::string(256, 'a'), std::string(300, 'c'), "short", std::string(999, 'b') + "x"});
  EXPECT_EQ(rebuild(old_text, new_text).file, new_text);
  EXPECT_EQ(rebuild(new_text, old_text).file, old_text);
}

TEST(Mkdelta, Arguments) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux (tests/windows checks kelpa.exe on a delta script it made)");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string out_start;  // the start of standard output
    std::string err_part;   // something standard error holds
  } cases[] = {
      {"help", {"--help"}, 0, "Usage: mkdelta OLDFILE NEWFILE [DELTASCRIPT]\n", ""},
      {"no arguments", {}, 2, "", "Usage: mkdelta "},
      {"one file", {"old.txt"}, 2, "", "Usage: mkdelta "},
      {"four files", {"old.txt", "new.txt", "a.scr", "b.scr"}, 2, "", "Usage: mkdelta "},
      {"an unknown option", {"-x", "old.txt", "new.txt"}, 2, "", "Usage: mkdelta "},
      {"help with files", {"--help", "old.txt", "new.txt"}, 2, "", "Usage: mkdelta "},
      {"version", {"--version"}, 0, "mkdelta " DOSMAKE_VERSION "\n", ""},
      {"version with files", {"--version", "old.txt", "new.txt"}, 2, "", "Usage: mkdelta "},
      {"names after --", {"--", "old.txt", "-new.txt"}, 0, ".I 1 1\r\nb\r\n", ""},
      {"--lf-is-data first", {"--lf-is-data", "old.txt", "new.txt"}, 0, ".I 1 1\r\nb\r\n", ""},
      {"--lf-is-data among the files", {"old.txt", "--lf-is-data", "new.txt"}, 2, "", "Usage: mkdelta "},
      {"a missing old file", {"missing.txt", "new.txt"}, 2, "",
       "mkdelta: cannot read missing.txt: "},
      {"a missing new file", {"old.txt", "missing.txt"}, 2, "",
       "mkdelta: cannot read missing.txt: "},
      {"a directory", {"old.txt", "tmp"}, 2, "", "mkdelta: cannot read tmp: "},
      {"a script that cannot be created", {"old.txt", "new.txt", "no/such/dir"}, 2, "",
       "mkdelta: cannot write no/such/dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "old.txt", "a\r\n");
    write_file(dir / "new.txt", "a\r\nb\r\n");
    write_file(dir / "-new.txt", "a\r\nb\r\n");
    RunResult result = mkdelta(dir, c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out.substr(0, c.out_start.size()), c.out_start);
    EXPECT_NE(result.err.find(c.err_part), std::string::npos) << result.err;
    if (c.out_start.empty()) {
      EXPECT_EQ(result.out, "");
    }
    if (c.err_part.empty()) {
      EXPECT_EQ(result.err, "");
    }
    // Its temporary files are gone, however it ended.
    RunResult left = testing_support::run_program("/bin/ls", {"-A", "tmp"}, dir.path());
    EXPECT_EQ(left.out, ".keep\n");
  }
}

TEST(Mkdelta, WritesTheScriptToAThirdArgument) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux (tests/windows checks kelpa.exe on a delta script it made)");
  TempDir dir;
  write_file(dir / "old.txt", NUMBERS);
  write_file(dir / "new.txt", crlf({"1", "2", "x", "8"}));
  write_file(dir / "delta.scr", "what was here before\r\n");
  RunResult made = mkdelta(dir, {"old.txt", "new.txt", "delta.scr"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(read_file(dir / "delta.scr"), ".D 3 5\r\n.I 7 1\r\nx\r\n");
}

}  // namespace

namespace {

// The script never goes over an input, however its name leads there:
// mkdelta says so and stops with 1, and every file stays as it was.
TEST(Mkdelta, RefusesToWriteOverAnInput) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux");
  struct Case {
    std::string script;  // the third argument
    std::string input;   // the input it is
  } cases[] = {
      {"old.txt", "old.txt"}, {"new.txt", "new.txt"}, {"./sub/../old.txt", "old.txt"},
      {"link.txt", "old.txt"},  // a symbolic link to it
      {"hard.txt", "new.txt"},  // a hard link
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir dir;
    write_file(dir / "old.txt", NUMBERS);
    write_file(dir / "new.txt", crlf({"1", "x"}));
    mkdir((dir / "sub").c_str(), 0755);
    ASSERT_EQ(symlink("old.txt", (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(link((dir / "new.txt").c_str(), (dir / "hard.txt").c_str()), 0);
    RunResult made = mkdelta(dir, {"old.txt", "new.txt", c.script});
    EXPECT_EQ(made.exit_code, 1);
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(made.err, "mkdelta: " + c.script + " is the input " + c.input + " itself: the script is not written over it\n");
    EXPECT_EQ(read_file(dir / "old.txt"), NUMBERS);
    EXPECT_EQ(read_file(dir / "new.txt"), crlf({"1", "x"}));
    EXPECT_EQ(testing_support::entries(dir.path()),
              (std::vector<std::string>{"hard.txt", "link.txt", "new.txt", "old.txt", "sub", "tmp"}));
  }
}

// Linux text (lines that end in a lone LF) would be a single line to kelpa,
// and a delta between two such files one that replaces the whole text:
// mkdelta says so and stops with 1, unless told that the LFs are data.
TEST(Mkdelta, RefusesLinuxTextUnlessItsLfsAreData) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux");
  std::string linux_old, linux_new;
  for (int i = 1; i <= 2000; ++i) {
    linux_old += "line " + std::to_string(i) + "\n";
    linux_new += i % 500 == 0 ? "changed\n" : "line " + std::to_string(i) + "\n";
  }
  const std::string dos = crlf({"line 1", "line 2"});
  struct Case {
    const char* name;
    std::string old_file, new_file;
    std::string refused;  // the file named in the message
  } cases[] = {
      {"both Linux text", linux_old, linux_new, "old.txt"},
      {"the new file Linux text", dos, linux_new, "new.txt"},
      {"Linux text without an LF at its end", linux_old.substr(0, linux_old.size() - 1), dos, "old.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "old.txt", c.old_file);
    write_file(dir / "new.txt", c.new_file);
    write_file(dir / "delta.scr", "what was here before\r\n");
    for (bool named : {false, true}) {
      std::vector<std::string> args = {"old.txt", "new.txt"};
      if (named) args.push_back("delta.scr");
      RunResult refused = mkdelta(dir, args);
      EXPECT_EQ(refused.exit_code, 1);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, "mkdelta: " + c.refused +
                                 " is Linux text (its lines end in a lone LF), which kelpa reads as one line: convert it to"
                                 " CR LF first (sed 's/$/\\r/'), or give --lf-is-data to take its LFs as data\n");
      EXPECT_EQ(read_file(dir / "delta.scr"), "what was here before\r\n");
    }
    // Told so, it takes each file as kelpa reads it.
    RunResult made = mkdelta(dir, {"--lf-is-data", "old.txt", "new.txt", "delta.scr"});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    RunResult applied = testing_support::run_program(KELPA_BINARY, {"old.txt", "copy.txt", "delta.scr"}, dir.path());
    EXPECT_EQ(applied.exit_code, 0) << applied.out;
    EXPECT_EQ(visible(read_file(dir / "copy.txt")), visible(c.new_file.substr(0, c.new_file.size() - 2) ==
                                                                    dos.substr(0, dos.size() - 2)
                                                                ? c.new_file
                                                                : c.new_file + "\r\n"));
  }
}

// The script takes its name whole, with the old script's permission bits,
// owner and group (as far as the user may give them: root may); a hard
// link keeps the old text.  A stream, a device or a pipe is written in
// place, appended to: /dev/stdout of a log is never replaced, and a pipe
// without a reader is not waited for.
TEST(Mkdelta, TheScriptAppearsWholeAndStreamsAreWrittenInPlace) {
  SKIP_ON_WINDOWS("mkdelta, a sh and perl script around GNU diff, is for Linux");
  const std::string script = ".D 3 5\r\n.I 7 1\r\nx\r\n";
  TempDir dir;
  write_file(dir / "old.txt", NUMBERS);
  write_file(dir / "new.txt", crlf({"1", "2", "x", "8"}));
  write_file(dir / "delta.scr", "what was here before\r\n");
  ASSERT_EQ(chmod((dir / "delta.scr").c_str(), 0640), 0);
  ASSERT_EQ(link((dir / "delta.scr").c_str(), (dir / "other.scr").c_str()), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "delta.scr").c_str(), testing_support::kUnprivilegedUser, testing_support::kUnprivilegedUser), 0);
  }
  ASSERT_EQ(symlink("delta.scr", (dir / "link.scr").c_str()), 0);
  struct stat before, after;
  ASSERT_EQ(stat((dir / "delta.scr").c_str(), &before), 0);
  RunResult made = mkdelta(dir, {"old.txt", "new.txt", "link.scr"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(read_file(dir / "delta.scr"), script);
  EXPECT_EQ(read_file(dir / "other.scr"), "what was here before\r\n");
  ASSERT_EQ(stat((dir / "delta.scr").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(testing_support::entries(dir.path()),
            (std::vector<std::string>{"delta.scr", "link.scr", "new.txt", "old.txt", "other.scr", "tmp"}));

  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    write_file(dir / "build.log", "earlier\n");
    ASSERT_EQ(stat((dir / "build.log").c_str(), &before), 0);
    RunResult logged = testing_support::run_program(
        "/bin/sh", {"-c", std::string(MKDELTA_SCRIPT) + " old.txt new.txt " + name + " >> build.log"}, dir.path());
    EXPECT_EQ(logged.exit_code, 0) << logged.err;
    EXPECT_EQ(read_file(dir / "build.log"), "earlier\n" + script);
    ASSERT_EQ(stat((dir / "build.log").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced";
  }

  ASSERT_EQ(mkfifo((dir / "pipe.scr").c_str(), 0644), 0);
  RunResult alone = testing_support::run_program(MKDELTA_SCRIPT, {"old.txt", "new.txt", "pipe.scr"}, dir.path(), {}, {}, 20);
  EXPECT_EQ(alone.exit_code, 2);
  EXPECT_EQ(alone.err.substr(0, 31), "mkdelta: cannot write pipe.scr:");
  int reader = open((dir / "pipe.scr").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult read_by_one = mkdelta(dir, {"old.txt", "new.txt", "pipe.scr"});
  EXPECT_EQ(read_by_one.exit_code, 0) << read_by_one.err;
  char got[64];
  ssize_t n = read(reader, got, sizeof got);
  close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), script);
}

}  // namespace
