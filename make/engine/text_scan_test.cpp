/*
 * Checks the two in-place scanners on writable buffers: words are drained through one cursor until
 * null, and stripped lines are compared up to their new end.
 */
#include "make/engine/text_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::next_word;
using engine::strip_line;

// Takes its own copy of the line, because next_word writes NULs into it.
std::vector<std::string> words(std::string line) {
  std::vector<std::string> out;
  char* cursor = line.data();
  while (char* w = next_word(&cursor)) out.emplace_back(w);
  return out;
}

TEST(NextWord, SplitsOnTheSixWhiteSpaceCharactersOnly) {
  using W = std::vector<std::string>;
  EXPECT_EQ(words("  a\tb\vc\fd\re\nf g  "), (W{"a", "b", "c", "d", "e", "f", "g"}));
  EXPECT_EQ(words("\"quoted words\" x"), (W{"\"quoted", "words\"", "x"}));
  EXPECT_EQ(words("a=b prog: c"), (W{"a=b", "prog:", "c"}));
  EXPECT_EQ(words("\x1f\xa0x"), (W{"\x1f\xa0x"}));  // no other byte is white space
  EXPECT_EQ(words("   "), W{});
}

TEST(NextWord, LeavesTheCursorAfterTheOneWhiteSpaceThatEndedTheWord) {
  char line[] = "X =  two spaces ";
  char* cursor = line;
  EXPECT_STREQ(next_word(&cursor), "X");
  EXPECT_STREQ(next_word(&cursor), "=");
  // The first of the two spaces became the NUL that ends "=".
  EXPECT_STREQ(cursor, " two spaces ");
  char last[] = "end";
  cursor = last;
  next_word(&cursor);
  EXPECT_EQ(*cursor, '\0');
}

// In "``!cut" the first backquote uses up the second, so the '!' is unescaped and cuts.
TEST(StripLine, EscapesAndComments) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"cc x.c ! comment", "cc x.c "},
      {"echo `! not a comment", "echo ! not a comment"},
      {"``!cut", "`"},
      {"a`bb`fc`nd`re`tf", "a\bb\fc\nd\re\tf"},
      {"`x`#`\"", "x#\""},
      {"ends in `", "ends in `"},
      {"!", ""},
      {"no comment\n", "no comment\n"},
      {"line ! comment\n", "line "},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    strip_line(text.data(), '!');
    // The string keeps its old size after a cut, so the comparison goes through c_str(), which
    // ends at the NUL strip_line wrote.
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
}

}  // namespace
