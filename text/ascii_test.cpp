/*
 * Checks the case and white space helpers at the edges of their ranges and on bytes above 127.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, OnlyTheLettersAToZChangeCase) {
  // The last characters are neighbours of the letter ranges: '{' follows 'z', '`' precedes 'a',
  // '@' precedes 'A' and '[' follows 'Z'.
  std::string s = "main.c Foo_Bar-9 \xe4\xc4\x7f z{`@[";
  text::upcase(s);
  EXPECT_EQ(s, "MAIN.C FOO_BAR-9 \xe4\xc4\x7f Z{`@[");
  char c_string[] = "src\\util.c";
  text::upcase(c_string);
  EXPECT_STREQ(c_string, "SRC\\UTIL.C");
  // The explicit length keeps the NUL inside the text.
  EXPECT_EQ(text::upper_cased(std::string_view("a\0b", 3)), std::string("A\0B", 3));
}

TEST(Ascii, EqualFolded) {
  EXPECT_TRUE(text::equal_folded("Parse.c", "PARSE.C"));
  EXPECT_FALSE(text::equal_folded("parse.c", "parse.cc"));
  EXPECT_FALSE(text::equal_folded("\xe4", "\xc4"));  // no case outside ASCII
}

TEST(Ascii, WhiteSpaceIsTheSixControlCharactersAndBlank) {
  for (int c = 0; c < 256; ++c) {
    bool expected = c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
    EXPECT_EQ(text::is_white(static_cast<char>(c)), expected) << c;
  }
  EXPECT_STREQ(text::skip_space(" \t\v\f\r\nx y"), "x y");
  EXPECT_STREQ(text::skip_space(""), "");
}

}  // namespace
