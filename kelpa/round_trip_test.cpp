// Round trips against a real comparison tool: GNU diff's RCS output
// ("aN M" with its M text lines, "dN M") is turned into a delta script
// (".I N M", ".D N M"), and kelpa must rebuild the new file exactly, with
// CR LF line ends.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

using Lines = std::vector<std::string>;

std::string joined(const Lines& lines, const char* line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

Lines split_lines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The delta script for the RCS-style difference `rcs`.
std::string script_from_rcs(const std::string& rcs) {
  Lines lines = split_lines(rcs);
  std::string script;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    char kind = 0;
    long number = 0, count = 0;
    EXPECT_EQ(std::sscanf(lines[i].c_str(), "%c%ld %ld", &kind, &number, &count), 3) << lines[i];
    EXPECT_TRUE(kind == 'a' || kind == 'd') << lines[i];
    script += std::string(".") + (kind == 'a' ? "I " : "D ") + std::to_string(number) + " " +
              std::to_string(count) + "\r\n";
    if (kind == 'a')
      for (long k = 0; k < count && i + 1 < lines.size(); ++k) script += lines[++i] + "\r\n";
  }
  return script;
}

// Compares `old_lines` and `new_lines` with diff, applies the script with
// kelpa, and checks the rebuilt file.
void round_trip(const Lines& old_lines, const Lines& new_lines) {
  TempDir dir;
  write_file(dir / "old.lf", joined(old_lines, "\n"));
  write_file(dir / "new.lf", joined(new_lines, "\n"));
  RunResult diff = testing_support::run_program("/usr/bin/diff", {"-n", "old.lf", "new.lf"},
                                                dir.path());
  ASSERT_LE(diff.exit_code, 1) << diff.err;
  write_file(dir / "old.txt", joined(old_lines, "\r\n"));
  write_file(dir / "delta.scr", script_from_rcs(diff.out));
  RunResult result =
      testing_support::run_program(KELPA_BINARY, {"old.txt", "new.txt", "delta.scr"}, dir.path());
  ASSERT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out, std::to_string(old_lines.size()) + " old lines, " +
                            std::to_string(new_lines.size()) + " new lines.  NEW.TXT created.\r\n");
  EXPECT_EQ(read_file(dir / "new.txt"), joined(new_lines, "\r\n"));
}

// Lines drawn from a small stock, so that many repeat, as in real text.
std::string random_line(std::mt19937& random) {
  static const char* const stock[] = {
      "", "}", "  return 0;", ".I 1 1", ".", "\tindented with a tab", "  x = x + 1;",
      "a line that is somewhat longer than the others around it, to vary the lengths", "end"};
  if (random() % 4 == 0) return "line " + std::to_string(random() % 1000);
  if (random() % 50 == 0) return std::string(random() % 256, static_cast<char>('a' + random() % 26));
  if (random() % 500 == 0) return std::string(random() % 5000, static_cast<char>('a' + random() % 26));
  return stock[random() % (sizeof stock / sizeof *stock)];
}

// A random edit of `lines`: blocks deleted, inserted and replaced,
// including at the start and at the end.
Lines edited(const Lines& lines, std::mt19937& random, int edits) {
  Lines out = lines;
  for (int e = 0; e < edits; ++e) {
    std::size_t at = out.empty() ? 0 : random() % (out.size() + 1);
    if (e == 0) at = 0;
    if (e == 1) at = out.size();
    std::size_t removed = std::min<std::size_t>(random() % 4, out.size() - at);
    out.erase(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + removed));
    Lines added(random() % 4);
    for (std::string& line : added) line = random_line(random);
    out.insert(out.begin() + static_cast<long>(at), added.begin(), added.end());
  }
  return out;
}

TEST(RoundTrip, GeneratedFiles) {
  SKIP_ON_WINDOWS("GNU diff (/usr/bin/diff), a Linux program");
  struct Case {
    unsigned seed;
    int lines;
    int edits;
  } cases[] = {{1, 0, 3}, {2, 1, 2}, {3, 10, 5}, {4, 200, 30}, {5, 3000, 300}, {6, 20000, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    std::mt19937 random(c.seed);
    Lines old_lines(static_cast<std::size_t>(c.lines));
    for (std::string& line : old_lines) line = random_line(random);
    Lines new_lines = edited(old_lines, random, c.edits);
    round_trip(old_lines, new_lines);
    round_trip(new_lines, old_lines);
  }
}

// Text that kelpa can carry unchanged: no CR, no Ctrl-Z.
bool usable(const Lines& lines) {
  for (const std::string& line : lines)
    if (line.find_first_of("\r\x1a") != std::string::npos) return false;
  return !lines.empty();
}

TEST(RoundTrip, RealTextFiles) {
  SKIP_ON_WINDOWS("GNU diff (/usr/bin/diff), a Linux program");
  const std::string source = KELPA_SOURCE_DIR;
  const std::pair<std::string, std::string> pairs[] = {
      {source + "/apply.cpp", source + "/text_input.cpp"},
      {source + "/new_file.h", source + "/text_input.h"},
      {source + "/kelpa_test.cpp", source + "/round_trip_test.cpp"},
      {"/usr/include/stdio.h", "/usr/include/stdlib.h"},
      {"/usr/include/unistd.h", "/usr/include/fcntl.h"},
      {"/etc/services", "/etc/protocols"},
  };
  int done = 0;
  for (const auto& [old_path, new_path] : pairs) {
    Lines old_lines = split_lines(read_file(old_path));
    Lines new_lines = split_lines(read_file(new_path));
    if (!usable(old_lines) || !usable(new_lines)) continue;
    SCOPED_TRACE(old_path + " to " + new_path);
    round_trip(old_lines, new_lines);
    ++done;
  }
  EXPECT_GE(done, 3);
}

}  // namespace
