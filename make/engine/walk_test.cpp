#include "make/engine/walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/worked_example.h"

#include "make/engine/engine_test_support.h"
#include "tests/oracle/reference_walk.h"

namespace {

using namespace engine_test;

// The walk on graphs whose files are on the disk with the stamps the test
// gives them (a name without one is no file); the script goes to standard
// output.
class WalkTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    settings.script_to_stdout = true;
  }
  // Gives the named file the stamp `t` (on one day; larger is newer).
  void stamp(const char* name, std::uint16_t t) { disk.add(name, "", new_time(t, 4662)); }
  // Gives every node's file the stamp `t`.
  void stamp_all(std::uint16_t t) {
    for (Node* n = node_list; n; n = n->next) stamp(n->name, t);
  }
  // Runs the roots; the script lands in `out`, messages in `err`.
  void run() {
    err = diagnostics_of([&] { out = reports_of([&] { run_roots(); }); });
  }
  std::string out, err;
};

const char* const kExample = testing_support::kWorkedExample;


// The worked example's graph, with its stamps (larger is newer) and the
// settings of each case.
TEST_F(WalkTest, TheWorkedExample) {
  struct Case {
    const char* what;
    int util_c;  // UTIL.C's stamp; the others stay
    bool all_obsolete;
    std::vector<std::string> module_names;
    const char* out;
    const char* err;
    std::string rebuilt;  // the targets marked rebuilt afterwards
  } cases[] = {
      {"UTIL.C is newer than UTIL.OBJ", 9, false, {},
       "echo start\r\ncc -c util.c\r\nlink main util\r\necho done\r\ndelbat make$$$$.bat\r\n", "", "UTIL.OBJ PROG.EXE"},
      {"-a rebuilds every target", 5, true, {},
       "echo start\r\ncc -c util.c\r\ncc -c main.c\r\nlink main util\r\necho done\r\ndelbat make$$$$.bat\r\n", "",
       "UTIL.OBJ MAIN.OBJ PROG.EXE"},
      {"equal stamps are not newer", 6, false, {}, "No changes.\n", "", ""},
      {"module names, one of them twice", 9, false, {"NOPE", "MAIN.C", "MAIN.OBJ", "UTIL.OBJ", "UTIL.OBJ"},
       "echo start\r\ncc -c util.c\r\necho done\r\ndelbat make$$$$.bat\r\n",
       "Can't find root 'NOPE'.\n'MAIN.C' is not a root!\n", "UTIL.OBJ"},
  };
  for (const Case& c : cases) {
    EngineRun fresh;
    fresh.settings.script_to_stdout = true;
    fresh.settings.all_obsolete = c.all_obsolete;
    fresh.settings.module_names = c.module_names;
    fresh.read_text(kExample);
    for (auto [name, t] : {std::pair{"PROG.EXE", 10}, {"MAIN.OBJ", 8}, {"UTIL.OBJ", 6}, {"MAIN.C", 5},
                           {"UTIL.C", c.util_c}, {"DEFS.H", 4}})
      fresh.find_node(name)->time = new_time(static_cast<std::uint16_t>(t), 4662);
    fresh.run_roots();
    EXPECT_EQ(fresh.messages.reports, c.out) << c.what;
    EXPECT_EQ(fresh.messages.diagnostics, c.err) << c.what;
    for (const char* target : {"UTIL.OBJ", "MAIN.OBJ", "PROG.EXE"}) {
      std::uint8_t flags = c.rebuilt.find(target) == std::string::npos ? NODE_ROOT : NODE_ROOT | NODE_REBUILT;
      EXPECT_EQ(fresh.find_node(target)->flags, flags) << c.what << ": " << target;
    }
  }
}

TEST_F(WalkTest, NoRuleMeansNoChangesWithoutLookingAtModules) {
  read_text("X = 1\n");
  settings.module_names = {"NOPE"};
  run();
  EXPECT_EQ(out, "No changes.\n");
  EXPECT_EQ(err, "");
}

TEST_F(WalkTest, TargetsWithoutDependenciesAreAlwaysRebuilt) {
  read_text("~INIT = init\nclean :\n\trm *.obj\n");
  stamp("CLEAN", 50);
  run();
  EXPECT_EQ(out, "init\r\nrm *.obj\r\ndelbat make$$$$.bat\r\n");
}

TEST_F(WalkTest, AnOutOfDateTargetWithoutCommandsStillOpensTheScript) {
  read_text("~INIT = i\n~DEINIT = d\nt : a\n");
  stamp("T", 1);
  stamp("A", 2);
  run();
  EXPECT_EQ(out, "i\r\nd\r\ndelbat make$$$$.bat\r\n");
}

TEST_F(WalkTest, SharedAndRepeatedDependenciesAreWrittenOnce) {
  read_text("all : p1 p2 p1\n\techo all\np1 : lib\n\techo p1\np2 : lib\n\techo p2\nlib : lib.c\n\techo lib\n");
  stamp("ALL", 5);
  stamp("P1", 5);
  stamp("P2", 5);
  stamp("LIB", 5);
  stamp("LIB.C", 6);
  run();
  // List order is the reverse of the makefile's: P1, P2, P1.
  EXPECT_EQ(out, "echo lib\r\necho p1\r\necho p2\r\necho all\r\ndelbat make$$$$.bat\r\n");
}

TEST_F(WalkTest, MissingFilesAndMissingTargets) {
  read_text("t : missing.h\n\tbuild t\nu : there.c\n\tbuild u\n");
  stamp("THERE.C", 1);
  settings.module_names = {"T", "U"};
  run();
  EXPECT_EQ(out, "build u\r\ndelbat make$$$$.bat\r\n");
}

TEST_F(WalkTest, ARebuiltDependencyMakesItsParentOutOfDateWhateverTheStamps) {
  read_text("top : mid\n\ttop\nmid : leaf\n\tmid\n");
  stamp("TOP", 9);
  stamp("MID", 1);
  stamp("LEAF", 2);
  run();
  EXPECT_EQ(out, "mid\r\ntop\r\ndelbat make$$$$.bat\r\n");
}

TEST_F(WalkTest, AChainOfThreeHundredTargetsIsWalkedWithoutComplaint) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "t" + std::to_string(i) + " : t" + std::to_string(i + 1) + "\n\tstep " + std::to_string(i) + "\n";
  read_text(text);
  stamp("T300", 1);
  run();
  EXPECT_EQ(err, "");
  EXPECT_EQ(out.substr(0, 10), "step 299\r\n");
}

TEST_F(WalkTest, ASimpleCycleEndsInTheRecursionMessage) {
  read_text("a : b\n\tmake a\nb : a\n\tmake b\n");
  stamp("A", 1);
  stamp("B", 2);
  run();
  // The walk goes round A and B until its budget runs out, at an odd depth,
  // which is A; on the way back B is newer than A, so both are built.
  EXPECT_EQ(err, "MAKEFILE error, recursive dependency: \"A\"\n");
  EXPECT_EQ(out, "make a\r\nmake b\r\ndelbat make$$$$.bat\r\n");
}

TEST_F(WalkTest, ACycleWithManyWaysRoundEndsAtOnce) {
  // Every node depends on every node: unwinding must not descend again.
  read_text("a : a b c d\nb : a b c d\nc : a b c d\nd : a b c d\n");
  for (const char* n : {"A", "B", "C", "D"}) stamp(n, 1);
  run();
  EXPECT_NE(err.find("MAKEFILE error, recursive dependency: "), std::string::npos);
  EXPECT_LT(err.size(), 400u);
  EXPECT_EQ(out, "No changes.\n");
}

// A target that names itself among its dependencies: the walk goes round it
// to its budget, and on the way back every level of it sees what lies below
// it.  (A missing OUTPUT.EXE once went unbuilt here.)  Only the node the
// walk goes round is named.
TEST_F(WalkTest, ATargetThatNamesItselfStillSeesWhatLiesBelowIt) {
  read_text("menu.sys : output.exe menu.sys\n\techo building menu\noutput.exe : config.asm\n\techo building output\n");
  stamp("CONFIG.ASM", 4);
  stamp("MENU.SYS", 5);
  run();
  EXPECT_EQ(err, "MAKEFILE error, recursive dependency: \"MENU.SYS\"\n");
  EXPECT_EQ(out, "echo building output\r\necho building menu\r\ndelbat make$$$$.bat\r\n");
}

// On the way back round a cycle, every level of it gives what walking its
// list again would give, though the walk takes what it can from the levels
// below instead; and only a node the walk goes round is ever named: each
// case gives what the plain walk gives, too.
TEST_F(WalkTest, EveryLevelOfACycleGivesWhatItsOwnWalkWould) {
  struct Case {
    const char* what;
    const char* makefile;
    std::vector<std::pair<const char*, std::uint16_t>> stamps;
    int walk_levels;
    bool all_obsolete;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      // N0's list is N0 N0 N0 N1: N1 comes after the way round.
      {"a newer dependency after the way round counts at every level above the bottom",
       "n0 : n1 n0 n0 n0\n\techo n0\n", {{"N0", 2}, {"N1", 3}}, 201, false,
       "echo n0\r\ndelbat make$$$$.bat\r\n", "MAKEFILE error, recursive dependency: \"N0\"\n"},
      {"... and one that is not newer counts nowhere",
       "n0 : n1 n0 n0 n0\n\techo n0\n", {{"N0", 2}, {"N1", 2}}, 201, false, "No changes.\n",
       "MAKEFILE error, recursive dependency: \"N0\"\n"},
      {"a budget of a few levels",
       "n0 : n1 n0 n0 n0\n\techo n0\n", {{"N0", 2}, {"N1", 2}}, 6, false, "No changes.\n",
       "MAKEFILE error, recursive dependency: \"N0\"\n"},
      {"every dependency counts as newer",
       "n0 : n1 n0 n1 n1\n\techo n0\n", {{"N0", 2}, {"N1", 1}}, 3, true,
       "echo n0\r\ndelbat make$$$$.bat\r\n", "MAKEFILE error, recursive dependency: \"N0\"\n"},
      // A's list is B A C: the chain under B is walked before the way round,
      // and its outcome holds at every level the cycle goes to.
      {"a chain before the way round",
       "a : c a b\n\techo a\nb : d\n\techo b\nd : e\n\techo d\n",
       {{"A", 5}, {"B", 5}, {"C", 5}, {"D", 5}, {"E", 6}}, 7, false,
       "echo d\r\necho b\r\necho a\r\ndelbat make$$$$.bat\r\n", "MAKEFILE error, recursive dependency: \"A\"\n"},
      {"... in a cycle of two",
       "a : b x\n\techo a\nb : a y\n\techo b\ny : z\n\techo y\n",
       {{"A", 5}, {"B", 5}, {"X", 5}, {"Y", 5}, {"Z", 6}}, 9, false,
       "echo y\r\necho b\r\necho a\r\ndelbat make$$$$.bat\r\n", "MAKEFILE error, recursive dependency: \"B\"\n"},
      {"a chain deeper than the budget below a cycle is walked to its end",
       "a : a b\n\techo a\nb : c\n\techo b\nc : d\n\techo c\nd : e\n\techo d\n",
       {{"A", 5}, {"B", 5}, {"C", 5}, {"D", 5}, {"E", 6}}, 3, false,
       "echo d\r\necho c\r\necho b\r\necho a\r\ndelbat make$$$$.bat\r\n",
       "MAKEFILE error, recursive dependency: \"A\"\n"},
      {"... and one after the way round too",
       "a : b a\n\techo a\nb : c\n\techo b\nc : d\n\techo c\nd : e\n\techo d\n",
       {{"A", 5}, {"B", 5}, {"C", 5}, {"D", 5}, {"E", 6}}, 3, false,
       "echo d\r\necho c\r\necho b\r\necho a\r\ndelbat make$$$$.bat\r\n",
       "MAKEFILE error, recursive dependency: \"A\"\n"},
      {"a cycle met first below the budget is cut the first time round",
       "t0 : t1\nt1 : t2\nt2 : t3\nt3 : t4\nt4 : t5\n\techo t4\nt5 : t4 new\n\techo t5\n",
       {{"T4", 5}, {"T5", 5}, {"NEW", 6}}, 3, false,
       "echo t5\r\necho t4\r\ndelbat make$$$$.bat\r\n", "MAKEFILE error, recursive dependency: \"T4\"\n"},
  };
  for (const Case& c : cases) {
    for (bool plain : {false, true}) {
      EngineRun fresh;
      fresh.settings.script_to_stdout = true;
      fresh.settings.walk_levels = c.walk_levels;
      fresh.settings.all_obsolete = c.all_obsolete;
      fresh.read_text(c.makefile);
      for (auto [name, t] : c.stamps) fresh.disk.add(name, "", new_time(t, 4662));
      if (plain)
        oracle::ReferenceWalk(fresh.parts).run_roots();
      else
        fresh.run_roots();
      EXPECT_EQ(fresh.messages.reports, c.out) << c.what << (plain ? " (plain)" : "");
      EXPECT_EQ(fresh.messages.diagnostics, c.err) << c.what << (plain ? " (plain)" : "");
    }
  }
}

TEST_F(WalkTest, ALatticeWithAnAstronomicalNumberOfPathsIsWalkedAtOnce) {
  // Forty layers of two targets, each depending on both of the next layer:
  // 2^40 paths lead from the top to the bottom.
  std::string text = "all : x0a x0b\n\tall\n";
  for (int k = 0; k < 40; ++k) {
    std::string next = "x" + std::to_string(k + 1);
    for (const char* side : {"a", "b"})
      text += "x" + std::to_string(k) + side + " : " + next + "a " + next + "b\n\tmake " + std::to_string(k) + side + "\n";
  }
  read_text(text);
  stamp_all(1);
  stamp("X40A", 2);
  run();
  EXPECT_EQ(err, "");
  EXPECT_TRUE(out.starts_with("make 39b\r\nmake 39a\r\nmake 38b\r\n")) << out;
  EXPECT_TRUE(out.ends_with("make 0b\r\nmake 0a\r\nall\r\ndelbat make$$$$.bat\r\n")) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 82);
}

TEST_F(WalkTest, ALatticeDeeperThanTheCycleBudgetIsWalkedToItsEnd) {
  // No path of it holds a node twice: however deep, nothing is recursive.
  const int layers = settings.walk_levels + 100;
  std::string text = "all : x0a x0b\n\tall\n";
  for (int k = 0; k < layers; ++k) {
    std::string next = "x" + std::to_string(k + 1);
    for (const char* side : {"a", "b"})
      text += "x" + std::to_string(k) + side + " : " + next + "a " + next + "b\n\tmake " + std::to_string(k) + side + "\n";
  }
  read_text(text);
  stamp_all(1);
  stamp(("X" + std::to_string(layers) + "A").c_str(), 2);
  run();
  EXPECT_EQ(err, "");
  std::string last = std::to_string(layers - 1);
  EXPECT_TRUE(out.starts_with("make " + last + "b\r\nmake " + last + "a\r\n")) << out.substr(0, 100);
  EXPECT_TRUE(out.ends_with("make 0b\r\nmake 0a\r\nall\r\ndelbat make$$$$.bat\r\n"));
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 * layers + 2);
}

TEST_F(WalkTest, AScriptThatCannotBeCreatedIsReportedOnceAndNotTriedAgain) {
  // C is reached through B and through A: the script writer is asked five
  // times (C, B, C again, A, ALL); the first failure is the only one said.
  settings.script_to_stdout = false;
  settings.script_name = "missing/x.bat";
  read_text("all : a b\n\tall\na : c\n\ta\nb : c\n\tb\nc :\n\tc\n");
  stamp_all(1);
  run();
  EXPECT_EQ(err, "Cannot create: 'missing/x.bat'\n");
  EXPECT_EQ(out, "");  // something was out of date: no "No changes."
  EXPECT_TRUE(run_.script_failed());
  for (const char* name : {"ALL", "A", "B", "C"}) EXPECT_EQ(find_node(name)->flags, NODE_ROOT | NODE_REBUILT);
}

}  // namespace
