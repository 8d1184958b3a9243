#include "make/engine/script_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "make/engine/engine_test_support.h"

namespace {

using namespace engine_test;

// Targets without dependencies (always rebuilt), each with a command line
// of 100 characters: 60 of them fill more than one block of the file.
std::string makefile_of(int targets) {
  std::string text = "~INIT = echo start\n~DEINIT = echo end\nall :";
  for (int t = 0; t < targets; ++t) text += " t" + std::to_string(t);
  text += "\n\techo all\n";
  for (int t = 0; t < targets; ++t) text += "t" + std::to_string(t) + " :\n\techo " + std::string(95, 'x') + "\n";
  return text;
}

// The script file holds what -n prints, and takes its name only when it is
// complete.
TEST(ScriptWriter, TheFileHoldsWhatMinusNPrints) {
  EngineRun printed;
  printed.settings.script_to_stdout = true;
  printed.settings.script_name = "Out.Bat";
  printed.read_text(makefile_of(60));
  printed.run_roots();
  ASSERT_GT(printed.messages.reports.size(), 6000u);

  EngineRun written;
  written.settings.script_name = "Out.Bat";
  written.disk.add("out.bat", "the old script");
  written.read_text(makefile_of(60));
  written.parts.script.ensure_script();
  EXPECT_EQ(written.disk.contents("OUT.BAT"), "the old script");
  EXPECT_EQ(written.disk.stamp_of("out.bat"), written.disk.now);  // the script being made answers for its name
  written.run_roots();
  EXPECT_EQ(written.disk.contents("OUT.BAT"), printed.messages.reports);
  EXPECT_EQ(written.messages.all, "");
  EXPECT_FALSE(written.run_.script_failed());
}

// A script cut short by a full disk never takes its name: the old one
// stays, and the run says so.
TEST(ScriptWriter, AScriptCutShortLeavesTheOldOne) {
  for (std::int64_t room : {0, 100, 4096, 5000}) {
    EngineRun run;
    run.settings.script_name = "out.bat";
    run.disk.add("out.bat", "the old script");
    run.disk.room = room;
    run.read_text(makefile_of(60));
    run.run_roots();
    EXPECT_EQ(run.disk.contents("out.bat"), "the old script") << room;
    EXPECT_EQ(run.messages.diagnostics, "Cannot write: 'out.bat'\n") << room;
    EXPECT_TRUE(run.run_.script_failed()) << room;
  }
}

// The makefile being read is never replaced by its script, under any
// spelling of its name.
TEST(ScriptWriter, TheMakefileIsNeverReplaced) {
  EngineRun run;
  run.settings.script_name = "MAKEFILE";
  run.read_text("t :\n\techo t\n");
  run.run_roots();
  EXPECT_EQ(run.disk.contents("makefile"), "t :\n\techo t\n");
  EXPECT_EQ(run.messages.diagnostics, "Cannot create: 'MAKEFILE'\n");
  EXPECT_TRUE(run.run_.script_failed());
}

}  // namespace
