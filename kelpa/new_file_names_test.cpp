// The names that a new file may not have on Windows: a character that
// Windows refuses in a name (which a directory search would take as a
// wildcard: "n*.txt" would be found as notes.txt, and that file replaced),
// or a device name that no device answers to (PRN without a printer; COM0
// and LPT0, which Windows reserves too, and their names with an extension).
// There kelpa refuses each at once and leaves every file as it was;
// elsewhere they are names like any other.  (dos/win_names_windows_test.cpp
// has the device names of the ANSI code page.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kelpa_runs.h"
#include "text/ascii.h"

namespace {

using namespace kelpa_e2e;

TEST(KelpaNewFileNames, ThoseWindowsGivesNoFileAreRefusedThere) {
  for (std::string name : {"n*.txt", "n?tes.txt", "<notes>.txt", "\"notes\".txt", "no|tes.txt", "PRN", "com0",
                           "LPT0", "lpt0.txt"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    Inputs inputs(dir, "old line\r\n", "");
    write_file(dir / "notes.txt", "the notes\r\n");
    RunResult r = kelpa(dir, {"old.txt", name, "delta.scr"});
    EXPECT_EQ(read_file(dir / "notes.txt"), "the notes\r\n");
    if (testing_support::on_windows()) {
      EXPECT_EQ(r.out, "Could not create: " + name + "\r\n");
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(others(dir, {"delta.scr", "notes.txt", "old.txt"}), std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.out, summary(1, 1, text::upper_cased(name)));
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(read_file(dir / name), "old line\r\n");
    }
  }
}

}  // namespace
