// The README's examples, run as a reader would run them, so that what it
// shows and what the programs do cannot drift apart.
//
// The examples to run are marked in README.md with HTML comments, which a
// rendered README does not show:
//   <!-- checked: copy examples/hello -->  the examples that follow run in a fresh
//                                          copy of that directory of the sources
//   <!-- checked: new directory -->        ... in a fresh empty directory
//   <!-- checked: file NAME -->            the next fenced block is the file NAME
//                                          there: it must equal the copy's file of
//                                          that name, else it is written
//   <!-- checked: run -->                  the next fenced block is a terminal: each
//                                          line `$ command` is run by sh, and what it
//                                          prints (standard output and error, CRs
//                                          dropped) must be the lines up to the next
//                                          command, and it must succeed
// One comment may hold several of them, separated by `;`.  The commands run
// with the built programs first on PATH and /bin/sh as the SHELL of runbat.
//
// Left unmarked, since they show no output or cannot run here: the build,
// install and package recipes, the Windows build and the script in DOSBox
// (marked `<!-- recipe: ... -->` instead: they build for minutes, and
// tests/install, tests/windows and tests/dosbox run them, as written, in a
// fresh copy of the sources), `.ci/run`, the script under cmd (tests/windows
// runs it under Wine), and the benchmarks (their figures differ from run to
// run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::RunResult;
using testing_support::TempDir;

// One thing the README asks of its examples.
struct Step {
  int line;                        // of README.md, for messages
  std::string directive;           // "copy DIR", "new directory", "file NAME" or "run"
  std::vector<std::string> block;  // the lines of its fenced block, without their indentation
};

std::string trimmed(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return "";
  std::size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool needs_block(const std::string& directive) { return directive == "run" || directive.rfind("file ", 0) == 0; }

// The marked steps of the README, in order.  A directive that needs a block
// and has none is reported.
std::vector<Step> marked_steps(const std::string& readme) {
  const std::string kOpen = "<!-- checked:";
  const std::string kClose = "-->";
  std::vector<std::string> lines = lines_of(readme);
  std::vector<Step> steps;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = trimmed(lines[i]);
    if (line.rfind(kOpen, 0) != 0 || line.size() < kOpen.size() + kClose.size() ||
        line.compare(line.size() - kClose.size(), kClose.size(), kClose) != 0)
      continue;
    std::string directives = line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size());
    std::size_t start = 0;
    while (start <= directives.size()) {
      std::size_t end = directives.find(';', start);
      if (end == std::string::npos) end = directives.size();
      Step step{static_cast<int>(i + 1), trimmed(std::string_view(directives).substr(start, end - start)), {}};
      start = end + 1;
      if (needs_block(step.directive)) {
        // The block begins on the next line that is not blank or another mark.
        std::size_t open = i + 1;
        while (open < lines.size() && (trimmed(lines[open]).empty() || trimmed(lines[open]).rfind(kOpen, 0) == 0))
          ++open;
        std::size_t indent = open < lines.size() ? lines[open].find_first_not_of(' ') : std::string::npos;
        if (indent == std::string::npos || lines[open].compare(indent, 3, "```") != 0) {
          ADD_FAILURE() << "README.md:" << step.line << ": `" << step.directive << "` is followed by no fenced block";
          continue;
        }
        std::size_t close = open + 1;
        for (; close < lines.size() && trimmed(lines[close]) != "```"; ++close) {
          std::size_t cut = std::min(indent, lines[close].find_first_not_of(' '));
          step.block.push_back(cut == std::string::npos ? "" : lines[close].substr(cut));
        }
      }
      steps.push_back(std::move(step));
    }
  }
  return steps;
}

// Runs the `$ command` lines of a terminal block in `dir`.
void run_block(const Step& step, const TempDir& dir) {
  const std::string bin = std::filesystem::path(DOSMAKE_BINARY).parent_path().string();
  const char* path = std::getenv("PATH");
  const std::vector<std::string> env = {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), "SHELL=/bin/sh"};
  const std::vector<std::string>& block = step.block;
  if (block.empty() || block[0].rfind("$ ", 0) != 0) {
    ADD_FAILURE() << "README.md:" << step.line << ": a terminal block begins with `$ command`";
    return;
  }
  for (std::size_t i = 0; i < block.size();) {
    std::string command = block[i].substr(2);
    std::string shown;
    for (++i; i < block.size() && block[i].rfind("$ ", 0) != 0; ++i) shown += block[i] + "\n";
    RunResult r = testing_support::run_program("/bin/sh", {"-c", "exec 2>&1\n" + command}, dir.path(), {}, env);
    std::string printed;
    for (char c : r.out)
      if (c != '\r') printed += c;
    EXPECT_EQ(printed, shown) << "README.md:" << step.line << ": $ " << command;
    EXPECT_EQ(r.exit_code, 0) << "README.md:" << step.line << ": $ " << command;
  }
}

TEST(Readme, TheMarkedExamplesPrintWhatTheReadmeShows) {
  std::vector<Step> steps = marked_steps(read_file(SOURCE_DIR "/README.md"));
  ASSERT_FALSE(steps.empty()) << "README.md marks no example";
  std::unique_ptr<TempDir> dir;
  for (const Step& step : steps) {
    SCOPED_TRACE("README.md:" + std::to_string(step.line) + ": " + step.directive);
    if (step.directive.rfind("copy ", 0) == 0) {
      dir = std::make_unique<TempDir>();
      std::filesystem::copy(SOURCE_DIR "/" + step.directive.substr(5), dir->path(),
                            std::filesystem::copy_options::recursive);
    } else if (step.directive == "new directory") {
      dir = std::make_unique<TempDir>();
    } else if (!dir) {
      ADD_FAILURE() << "no directory has been named for it (`copy DIR` or `new directory`)";
    } else if (step.directive.rfind("file ", 0) == 0) {
      std::string name = step.directive.substr(5);
      std::string content;
      for (const std::string& line : step.block) content += line + "\n";
      if (testing_support::file_exists(*dir / name))
        EXPECT_EQ(content, read_file(*dir / name)) << "the README's " << name << " differs from the real one";
      else
        testing_support::write_file(*dir / name, content);
    } else if (step.directive == "run") {
      run_block(step, *dir);
    } else {
      ADD_FAILURE() << "an unknown directive";
    }
  }
}

}  // namespace
