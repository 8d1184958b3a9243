/*
 * Checks macro definition and expansion through a run of its own for each test, comparing both the
 * expanded text and the exact messages. Each test begins with an empty macro table and the limit
 * message still unsaid, so tests do not depend on one another, while the calls within one test do
 * share that state.
 */
#include "make/engine/macros.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "make/engine/engine_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace engine_test;

class MacrosTest : public EngineTest {
 protected:
  // Expands `source` into a buffer of `size`; the messages land in `errors`.
  std::string expand(const std::string& source, std::size_t size = 512) {
    // The filler shows up in the result if the expansion fails to write its NUL.
    std::string dest(size, '\xff');
    // Each call replaces errors, so a check sees only what the latest expansion said.
    errors = diagnostics_of([&] { expand_macros(source.c_str(), dest.data(), size, '#'); });
    return dest.c_str();
  }
  std::string errors;
};

TEST_F(MacrosTest, References) {
  define_macro("X", "ex");
  define_macro("XY", "long");
  define_macro(" ", "blank");
  define_macro("CC", "upper");
  define_macro("cc", "lower");
  // The value holds a reference to B, which is defined, so a second scan would show up as "bee" in
  // the output.
  define_macro("A", "#(B) ! `n");
  define_macro("B", "bee");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"##", "#"},
      {"##(X)", "#(X)"},
      {"#XY", "exY"},
      {"#(XY)", "long"},
      {"a# b", "ablankb"},
      {"#(CC) #(cc)", "upper lower"},
      {"#(A)", "#(B) ! `n"},  // values are not scanned again
      {"end#", "end"},        // an introducer at the end is dropped
      {"#(X)#(X)", "exex"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand(c.in), c.out) << c.in;
    EXPECT_EQ(errors, "") << c.in;
  }
}

TEST_F(MacrosTest, UndefinedMacrosAreReportedAndInsertNothing) {
  EXPECT_EQ(expand("a #(NOPE) b #Q c"), "a  b  c");
  EXPECT_EQ(errors, "Undefined macro: NOPE\nUndefined macro: Q\n");
  EXPECT_EQ(expand("line#\n"), "line");
  EXPECT_EQ(errors, "Undefined macro: \n\n");  // the name is the newline
}

TEST_F(MacrosTest, MissingParenthesisTakesTheRestOfTheLine) {
  // The name runs on through the newline, so the output loses its line end and both messages carry
  // an additional newline.
  EXPECT_EQ(expand("cc #(FLAGS x.c\n"), "cc ");
  EXPECT_EQ(errors, "Missing `)':\n  cc #(FLAGS x.c\n\nUndefined macro: FLAGS x.c\n\n");
}

TEST_F(MacrosTest, EnvironmentThroughPercentNames) {
  setenv("DOSMAKE_TEST_VAR", "from env", 1);
  unsetenv("DOSMAKE_UNSET_VAR");
  EXPECT_EQ(expand("[#(%DOSMAKE_TEST_VAR%)]"), "[from env]");
  EXPECT_EQ(expand("[#(%DOSMAKE_UNSET_VAR%)]"), "[]");
  EXPECT_EQ(errors, "");
  define_macro("%DOSMAKE_TEST_VAR%", "macro wins");
  EXPECT_EQ(expand("#(%DOSMAKE_TEST_VAR%)"), "macro wins");
  // Neither name reaches the environment: "%%" has nothing between its signs, and "%X" lacks the
  // closing one.
  EXPECT_EQ(expand("#(%%)#(%X)"), "");
  EXPECT_EQ(errors, "Undefined macro: %%\nUndefined macro: %X\n");
  SKIP_ON_WINDOWS("variable names in one case only: Windows finds them in any case");
  EXPECT_EQ(expand("[#(%dosmake_test_var%)]"), "[]");  // taken as written
}

TEST_F(MacrosTest, DefinitionsStack) {
  define_macro("X", "1");
  define_macro("X", "2");
  EXPECT_STREQ(lookup_macro("X"), "2");
  EXPECT_EQ(undefine_macro("X"), 0);
  EXPECT_STREQ(lookup_macro("X"), "1");
  EXPECT_EQ(undefine_macro("X"), 0);
  EXPECT_EQ(lookup_macro("X"), nullptr);
  // Removing the last definition dropped the name itself, so a further removal finds nothing.
  EXPECT_EQ(undefine_macro("X"), -1);
}

TEST_F(MacrosTest, TruncationIsReportedOnceWhenTheBufferIsFull) {
  define_macro("LONG", std::string(20, 'v').c_str());
  // Size 11 leaves room for ten characters: "abc" and seven of the twenty v's. The scan still
  // reaches NONE, and the limit is reported only at the end, hence the order of the messages.
  EXPECT_EQ(expand("abc#(LONG)tail #(NONE)", 11), "abcvvvvvvv");
  EXPECT_EQ(errors, "Undefined macro: NONE\nMacro expansion limit exceeded: truncation occurred\n");
  EXPECT_EQ(expand("0123456789", 11), "0123456789");  // full, nothing cut: no second message
  EXPECT_EQ(errors, "");
}

TEST_F(MacrosTest, ALineOfExactly511CharactersReportsTheLimit) {
  // The default buffer of 512 holds 511 characters and the NUL, so this line fits whole and still
  // sets off the message.
  EXPECT_EQ(expand(std::string(511, 'x')).size(), 511u);
  EXPECT_EQ(errors, "Macro expansion limit exceeded: truncation occurred\n");
  EXPECT_EQ(expand(std::string(600, 'y')).size(), 511u);
  EXPECT_EQ(errors, "");  // said once a run
}

}  // namespace
