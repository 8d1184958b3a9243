// dosmake --explain: one line on standard error for each target the script
// rebuilds, in the script's order, saying why; the script as without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/library_bytes.h"
#include "tests/support/test_support.h"

namespace {

using make_e2e::File;
using make_e2e::run_make;
using testing_support::TempDir;

// The example project's makefile: hello from main.o and greet.o, both of
// which depend on greet.h.
std::string example_makefile() { return testing_support::read_file(EXAMPLES_DIR "/hello/makefile"); }

// One run of dosmake and the lines --explain must add to it. The rows in cases() fill the fields
// by position, so their order here matters.
struct Case {
  const char* what;
  // Each entry is a path, a minute and, where it matters, the content. Minute n stands for n
  // minutes past 12:00 on 2020-01-01, so 5 shows up as 12:05:00 in the expected lines.
  std::vector<File> files;
  std::vector<std::string> args;
  // The exact extra text on standard error, line order and newlines included; empty when nothing
  // is rebuilt.
  std::string explained;
};

std::vector<Case> cases() {
  const std::vector<File> sources = {{"makefile", -1, example_makefile()}, {"main.c", 1}, {"greet.c", 1}, {"greet.h", 1}};
  // Copies the base sources and puts the extra files after them. A path given twice counts with
  // its later entry: greet.h at 1 and then at 10 is expected as 12:10:00.
  auto plus = [&](std::vector<File> more) {
    std::vector<File> files = sources;
    files.insert(files.end(), more.begin(), more.end());
    return files;
  };
  // A target's line names one cause even when several hold: main.c and greet.h both carry 12:01,
  // yet MAIN.O names GREET.H. A rebuilt dependency is reported as such, even under -a. Archive
  // members and library versions show the time recorded inside their container, not the container
  // file's own minute.
  return {
      {"nothing built yet", sources, {},
       "explain: GREET.O: it does not exist, and GREET.H does (2020-01-01 12:01:00)\n"
       "explain: MAIN.O: it does not exist, and GREET.H does (2020-01-01 12:01:00)\n"
       "explain: HELLO: GREET.O is rebuilt\n"},
      {"a header newer than the objects", plus({{"main.o", 5}, {"greet.o", 5}, {"hello", 6}, {"greet.h", 10}}), {},
       "explain: GREET.O: GREET.H is newer (2020-01-01 12:10:00, against 2020-01-01 12:05:00)\n"
       "explain: MAIN.O: GREET.H is newer (2020-01-01 12:10:00, against 2020-01-01 12:05:00)\n"
       "explain: HELLO: GREET.O is rebuilt\n"},
      {"one source newer than its object", plus({{"main.o", 5}, {"greet.o", 5}, {"hello", 6}, {"main.c", 7}}), {},
       "explain: MAIN.O: MAIN.C is newer (2020-01-01 12:07:00, against 2020-01-01 12:05:00)\n"
       "explain: HELLO: MAIN.O is rebuilt\n"},
      {"the program older than an object", plus({{"main.o", 5}, {"greet.o", 7}, {"hello", 6}}), {},
       "explain: HELLO: GREET.O is newer (2020-01-01 12:07:00, against 2020-01-01 12:06:00)\n"},
      {"-a, with nothing newer", plus({{"main.o", 5}, {"greet.o", 5}, {"hello", 6}}), {"-a"},
       "explain: GREET.O: -a counts every dependency as newer\n"
       "explain: MAIN.O: -a counts every dependency as newer\n"
       "explain: HELLO: GREET.O is rebuilt\n"},
      {"a target without dependencies", sources, {"clean"}, "explain: CLEAN: it has no dependencies, so it is always rebuilt\n"},
      {"nothing out of date", plus({{"main.o", 5}, {"greet.o", 5}, {"hello", 6}}), {}, ""},
      {"an archive member",
       {{"makefile", -1, "parse.o : tools.arc\\parse.c\n\tcc -c parse.c\n"},
        {"tools.arc", 1, testing_support::read_file(ARC_FIXTURES_DIR "/TOOLS.ARC")}},
       {}, "explain: PARSE.O: it does not exist, and TOOLS.ARC\\PARSE.C does (1991-03-15 10:21:34)\n"},
      {"a library version",
       {{"makefile", -1, "foo.o : foo.c[2]\n\tcc -c foo.c\n"},
        {"foo.c", 1,
         library_bytes::library({library_bytes::rec(".V,foo.c,1 KOVA 22-Jan-89,17:11:16 first"),
                                 library_bytes::rec("xV,,2 KOVA 25-Jan-89,11:00:00")})}},
       {}, "explain: FOO.O: it does not exist, and FOO.C[2] does (1989-01-25 11:00:00)\n"},
  };
}

TEST(MakeExplain, WhyEachTargetIsRebuiltInTheScriptsOrder) {
  for (const Case& c : cases()) {
    // Separate directories, so that nothing the first run leaves behind can affect the second.
    TempDir plain_dir, explained_dir;
    std::vector<std::string> args = c.args;
    // With -n the script goes to standard output, so comparing the two outputs compares the
    // scripts.
    args.push_back("-n");
    auto plain = run_make(plain_dir, c.files, args);
    args.push_back("--explain");
    auto explained = run_make(explained_dir, c.files, args);
    EXPECT_EQ(explained.out, plain.out) << c.what;
    // The explanations must follow everything the plain run writes to standard error, and change
    // none of it.
    EXPECT_EQ(explained.err, plain.err + c.explained) << c.what;
    EXPECT_EQ(explained.exit_code, plain.exit_code) << c.what;
  }
}

}  // namespace
