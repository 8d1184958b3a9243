/*
 * Feeds short makefile texts to the reader and checks the graph, macros and diagnostics they
 * leave. Each test calls read(), which returns what was diagnosed, then inspects the result
 * through the fixture's helpers. Nodes and dependency links are both put in at the head of their
 * lists, so expected strings run newest first, against the order of the text. No walk has run in
 * these tests, so flags show at most NODE_ROOT and no node has a time.
 */
#include "make/engine/makefile_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/worked_example.h"

#include "make/engine/engine_test_support.h"

namespace {

using namespace engine_test;

const char* const kExample = testing_support::kWorkedExample;

// Reads within one test build on each other: MacroLines undefines in its second read() a macro
// defined in its first.
class ReaderTest : public EngineTest {
 protected:
  // Reads `text`; returns what went to standard error.
  std::string read(const std::string& text) {
    return diagnostics_of([&] { read_text(text); });
  }
};

TEST_F(ReaderTest, TheWorkedExampleGraph) {
  EXPECT_EQ(read(kExample), "");
  EXPECT_EQ(node_names(), "UTIL.C DEFS.H MAIN.C UTIL.OBJ MAIN.OBJ PROG.EXE");
  EXPECT_EQ(first_root, find_node("PROG.EXE"));
  EXPECT_EQ(deps_of("PROG.EXE"), "UTIL.OBJ MAIN.OBJ");
  EXPECT_EQ(deps_of("MAIN.OBJ"), "DEFS.H MAIN.C");
  EXPECT_EQ(deps_of("UTIL.OBJ"), "DEFS.H UTIL.C");
  EXPECT_EQ(commands_of("PROG.EXE"), "link main util\n");
  EXPECT_EQ(commands_of("MAIN.OBJ"), "cc -c main.c\n");
  EXPECT_EQ(commands_of("UTIL.OBJ"), "cc -c util.c\n");
  // A node that never got text is told apart from one whose text is empty, which gives "".
  EXPECT_EQ(commands_of("DEFS.H"), "<none>");
  for (const char* target : {"PROG.EXE", "MAIN.OBJ", "UTIL.OBJ"}) EXPECT_EQ(find_node(target)->flags, NODE_ROOT);
  for (const char* file : {"MAIN.C", "UTIL.C", "DEFS.H"}) EXPECT_EQ(find_node(file)->flags, 0);
  EXPECT_STREQ(lookup_macro("CC"), "cc -c");
  EXPECT_STREQ(lookup_macro("~INIT"), "echo start");
}

// Each node is named to the disk as it is made, once, by the spelling met
// first, so that its stamp may be found while the rest is read.
TEST_F(ReaderTest, EveryNodeIsNamedToTheDiskOnceAsItIsMade) {
  EXPECT_EQ(read("all : a B\nb : A .\\c\nx y\n"), "");
  // A and b find the nodes made for a and B, so neither is named again. In "x y" the second word
  // is added first, which puts y before x.
  EXPECT_EQ(disk.prefetched, (std::vector<std::string>{"all", "a", "B", ".\\c", "y", "x"}));
  EXPECT_EQ(disk.stamps_asked, std::vector<std::string>{});  // none asked yet: the walk asks
}

TEST_F(ReaderTest, TheDebugListingOfTheExampleBeforeAnyWalk) {
  read(kExample);
  // With no stamp resolved, dump_graph() prints 0 for both date and time. Command text comes out
  // as stored, and only dependencies get a tab.
  EXPECT_EQ(reports_of([&] { dump_graph(); }),
            "UTIL.C (0, 0)\n\n"
            "DEFS.H (0, 0)\n\n"
            "MAIN.C (0, 0)\n\n"
            "UTIL.OBJ (root) (0, 0)\ncc -c util.c\n\tDEFS.H\n\tUTIL.C\n\n"
            "MAIN.OBJ (root) (0, 0)\ncc -c main.c\n\tDEFS.H\n\tMAIN.C\n\n"
            "PROG.EXE (root) (0, 0)\nlink main util\n\tUTIL.OBJ\n\tMAIN.OBJ\n\n");
}

// Lines after "t : a b c" and the dependency list of T they leave.
TEST_F(ReaderTest, DependencyLinesAndWords) {
  // A '=' or ':' counts only as a word of its own in second place. So "A=B" is one dependency, and
  // in "a b : c" the colon itself becomes one. For "d e f" the links go in as e, d, f, which reads
  // back as F D E.
  struct Case {
    const char* line;
    const char* deps;
  } cases[] = {
      {"A=B\n", "A=B C B A"},
      {"prog: a\n", "PROG: A C B A"},
      {"a b : c\n", "C : A B C B A"},
      {"d e f\n", "F D E C B A"},
      {"one\n", "ONE C B A"},
      {"\"q r\"\n", "\"Q R\" C B A"},
      {"a\n", "A C B A"},  // the same dependency twice gives two links
  };
  for (const Case& c : cases) {
    // A fresh run for each case keeps T's list at C B A before the line under test.
    engine_test::EngineRun fresh;
    fresh.read_text(std::string("t : a b c\n") + c.line);
    EXPECT_EQ(fresh.deps_of("T"), c.deps) << c.line;
  }
}

TEST_F(ReaderTest, DependenciesBeforeTheFirstRule) {
  EXPECT_EQ(read("lonely\nx y z\n\tcommand\nt : a\n"),
            "No current root, can't add dependency 'LONELY'\n"
            "No current root, can't add dependency 'Y'\n"
            "No current root, can't add dependency 'X'\n"
            "No current root, can't add dependency 'Z'\n");
  // add_dep() returns before it makes a node when there is no current rule, so the four refused
  // names leave none. The command line is dropped without a message.
  EXPECT_EQ(node_names(), "A T");
  EXPECT_EQ(commands_of("T"), "<none>");
}

TEST_F(ReaderTest, IndentedLinesAreCommands) {
  read("t : a\n  X = 1\n\tu : v\n \n");
  EXPECT_EQ(commands_of("T"), "X = 1\nu : v\n");
  EXPECT_EQ(lookup_macro("X"), nullptr);
  EXPECT_EQ(find_node("U"), nullptr);
}

// add_commands() opens the text before it looks at its length and adds no newline to an empty one,
// so T ends with "" and not with none.
TEST_F(ReaderTest, AWhiteSpaceLineGivesAnEmptyCommandText) {
  read("t : a\n   \n");
  EXPECT_EQ(commands_of("T"), "");
}

// The second rule first appends ~AFTER to T as the previous target, then clears T's text, so
// "first" and its "after" both go. Clearing leaves the dependencies alone.
TEST_F(ReaderTest, ASecondRuleReplacesCommandsAndAddsDependencies) {
  read("~AFTER = after\nt : a\n\tfirst\nt : b\n\tsecond\n");
  EXPECT_EQ(commands_of("T"), "second\nafter\n");
  EXPECT_EQ(deps_of("T"), "B A");
}

// ~BEFORE is looked up when a rule begins, ~AFTER when the next rule or the end of the makefile
// closes it. So A still gets "post 1", while B, closed by the rule for c, gets "post 2".
TEST_F(ReaderTest, BeforeAndAfterWrapEveryTarget) {
  read("~BEFORE = pre 1\n~AFTER = post 1\n"
       "a : x\n\tcmd a\n"
       "~BEFORE = pre 2\n"
       "b : y\n"
       "~AFTER = post 2\n"
       "c : z\n\tcmd c\n");
  EXPECT_EQ(commands_of("A"), "pre 1\ncmd a\npost 1\n");
  EXPECT_EQ(commands_of("B"), "pre 2\npost 2\n");  // no command lines of its own
  EXPECT_EQ(commands_of("C"), "pre 2\ncmd c\npost 2\n");
}

TEST_F(ReaderTest, ATargetNamedFirstAsADependencyKeepsItsPlace) {
  read("all : lib\nlib : x\n");
  EXPECT_EQ(node_names(), "X LIB ALL");
  EXPECT_EQ(find_node("LIB")->flags, NODE_ROOT);
  EXPECT_EQ(first_root, find_node("ALL"));
}

// Expansion runs before the definition, so X can use its own old value. Undefining X brings that
// older value back, and names differ by case.
TEST_F(ReaderTest, MacroLines) {
  EXPECT_EQ(read("X = value\nX = #(X) more\nY =  two\nZ = tail  \nEMPTY =\n"),
            "Can't undefine macro 'EMPTY'\n");
  EXPECT_STREQ(lookup_macro("X"), "value more");
  EXPECT_STREQ(lookup_macro("Y"), " two");
  EXPECT_STREQ(lookup_macro("Z"), "tail  ");
  read("X =\n");
  EXPECT_STREQ(lookup_macro("X"), "value");
  read("x = lower\n");
  EXPECT_STREQ(lookup_macro("X"), "value");
  EXPECT_STREQ(lookup_macro("x"), "lower");
}

// The macro in the comment line is still reported, since the whole line is expanded before it is
// cut. The rule line expands to "t : x a ! b y a ", which leaves only x and a.
TEST_F(ReaderTest, ExpansionComesBeforeCommentsAndEscapes) {
  // The definition line is cut at its own unescaped '!'; an escaped one gets
  // into the value and cuts the lines that use it.
  EXPECT_EQ(read("! uses #(UNDEFINED)\nCUT = a ! b\nBANG = a `! b\nt : x #(BANG) y #(CUT)\n\techo `n#(BANG)\n"),
            "Undefined macro: UNDEFINED\n");
  EXPECT_STREQ(lookup_macro("CUT"), "a ");
  EXPECT_STREQ(lookup_macro("BANG"), "a ! b");
  EXPECT_EQ(deps_of("T"), "A X");
  EXPECT_EQ(commands_of("T"), "echo \na \n");
}

TEST_F(ReaderTest, BackquoteNewlineInACommand) {
  read("t : a\n\tfirst`nsecond ``x `!\n");
  EXPECT_EQ(commands_of("T"), "first\nsecond `x !\n");
}

TEST_F(ReaderTest, LongLinesAreReadInParts) {
  // The 511-character part is a dependency line; the rest starts a new line.
  std::string a507(507, 'A');
  // "t : " and 507 letters fill the 511 characters exactly. "bc d" is then read as a line of two
  // words, so d is linked before bc.
  read("t : " + std::string(507, 'a') + "bc d\n");
  EXPECT_EQ(deps_of("T"), "BC D " + a507);
  EXPECT_EQ(node_names(), "BC D " + a507 + " T");
}

TEST_F(ReaderTest, NoRuleLeavesNoRoot) {
  read("");
  EXPECT_EQ(first_root, nullptr);
  read("X = 1\n! just a comment\n");
  EXPECT_EQ(first_root, nullptr);
}

// The reader stops at the DOS end-of-file character, so the rule for u is not read.
TEST_F(ReaderTest, CtrlZEndsTheMakefile) {
  read("t : a\n\x1a" "u : b\n");
  EXPECT_EQ(find_node("U"), nullptr);
}

}  // namespace
