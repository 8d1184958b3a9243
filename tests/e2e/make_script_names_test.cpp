// The names that a script may not have on Windows: a character that Windows
// refuses in a name (which a directory search would take as a wildcard:
// "m*.bat" would be found as make.bat, and that file replaced), or a device
// name that no device answers to (PRN without a printer; COM0 and LPT0,
// which Windows reserves too, and their names with an extension).  There
// dosmake refuses each and leaves every file as it was; elsewhere they are
// names like any other.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/test_support.h"

namespace {

using make_e2e::run_make;
using testing_support::read_file;
using testing_support::TempDir;

TEST(MakeScriptNames, ThoseWindowsGivesNoFileAreRefusedThere) {
  for (std::string name : {"m*.bat", "m?ke.bat", "<make>.bat", "\"make\".bat", "ma|ke.bat", "PRN", "com0", "LPT0",
                           "lpt0.bat"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    auto r = run_make(dir, {{"makefile", -1, "t :\n\tbuild\n"}, {"make.bat", -1, "echo the old script\r\n"}},
                      {"-o" + name});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "make.bat"), "echo the old script\r\n");
    if (testing_support::on_windows()) {
      EXPECT_EQ(r.err, "Cannot create: '" + name + "'\n");
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(testing_support::entries(dir.path()), (std::vector<std::string>{"make.bat", "makefile"}));
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(read_file(dir / name).rfind("build\r\ndelbat ", 0), 0u);  // the name, quoted as it needs
    }
  }
}

// Once the script has been begun, every lookup of its name, however it is
// spelled, answers with the script's own time (it is the newest file
// there), as if it were in place already, although it takes its name only
// when complete.  `x` is older than the old script, but its dependency is
// now the script being written: it is rebuilt.
TEST(MakeScriptNames, EverySpellingOfTheScriptFindsItWhileItIsWritten) {
  for (std::string spelling : {"s.bat", "S.BAT", "sub\\..\\S.BAT", "sub/../s.Bat", ".\\s.bat", "new.bat"}) {
    SCOPED_TRACE(spelling);
    std::string script = spelling == "new.bat" ? "new.bat" : "s.bat";
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0755);
    auto r = run_make(dir,
                      {{"makefile", -1, "top : x a\n\techo top\nx : " + spelling + "\n\techo x\na :\n\techo a\n"},
                       {"x", 10, "x"},
                       {"s.bat", 5, "echo the old script\r\n"}},
                      {"-o" + script});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(dir / script), "echo a\r\necho x\r\necho top\r\ndelbat " + script + "\r\n");
  }
}

}  // namespace
