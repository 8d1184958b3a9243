/*
 * Runs the fixed-buffer string routines over tables of inputs and expected results. get_field is
 * built on char_pos and bounded_copy, so a change to either of these can show up in its cases too.
 * Where the size of a write matters, a # is placed behind the permitted room and must still be
 * there afterwards.
 */
#include "make/versionlib/lib_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace versionlib;

TEST(CharPos, GivesTheFirstOccurrenceOrMinusOne) {
  struct Case { char c; const char* text; int first; int last; };
  // A NUL as the character sought gives -1, although strchr and strrchr would find the terminator;
  // both routines test for it first.
  for (Case t : {Case{'.', "3.2.1", 1, 3}, Case{'[', "FOO.C[2.*]", 5, 5}, Case{'x', "abc", -1, -1},
                 Case{'a', "", -1, -1}, Case{'a', "a", 0, 0}, Case{'\0', "abc", -1, -1}}) {
    EXPECT_EQ(char_pos(t.c, t.text), t.first) << t.text;
    EXPECT_EQ(last_char_pos(t.c, t.text), t.last) << t.text;
  }
}

TEST(BoundedCopy, CopiesAtMostNPadsWithNulsAndAlwaysEnds) {
  struct Case { const char* source; int n; std::string expected; };  // all n + 2 bytes
  for (const Case& t : {Case{"abc", 5, std::string("abc\0\0\0#", 7)}, Case{"abcdef", 3, std::string("abc\0#", 5)},
                        Case{"abc", 3, std::string("abc\0#", 5)}, Case{"abc", 0, std::string("\0#", 2)},
                        Case{"", 2, std::string("\0\0\0#", 4)}}) {
    char target[16];
    std::memset(target, '#', sizeof target);
    EXPECT_EQ(bounded_copy(target, t.source, t.n), target);
    // The expected bytes are the n positions, the closing NUL and one byte beyond: for "abc" and 5
    // that is abc, three NULs and an untouched #.
    EXPECT_EQ(std::string(target, t.expected.size()), t.expected) << t.source << " " << t.n;
  }
}

TEST(BoundedCopy, WritesNothingForANegativeLimit) {
  char target[4] = {'#', '#', '#', '#'};
  // Returns before the closing NUL is written, which would otherwise land in front of the buffer.
  bounded_copy(target, "abc", -1);
  EXPECT_EQ(std::string(target, 4), "####");
}

TEST(GetField, CutsTheNthFieldOutOfTheLineBeforeTheStopCharacter) {
  struct Case { char sep; char stop; const char* line; int n; const char* field; };
  // The line is cut at the stop character before fields are counted: "A,B C,D" becomes "A,B",
  // which has no field 2. Past the last separator the search stays on the final NUL, hence the
  // empty result, and a negative number skips nothing and gives the first field.
  const Case cases[] = {
      {',', ' ', "A,B,C,D more words", 2, "C"},
      {',', ' ', "A,B", 5, ""},
      {',', ' ', "A,B", 0, "A"},
      {',', ' ', "A,B", 1, "B"},
      {',', ' ', "A,B,", 2, ""},
      {',', ' ', "A,B C,D", 2, ""},               // the stop character cuts first
      {',', ' ', ",,1.2.3 x 22-Jan-89", 2, "1.2.3"},
      {' ', '\r', "V,x,1.2 by 22-Jan-89,17:11:16\rmore", 2, "22-Jan-89,17:11:16"},
      {' ', '\r', "a  b c", 1, ""},               // two blanks in a row: an empty field
      {' ', '\r', "a  b c", 2, "b"},
      {' ', '\r', "a b\rc d e", 2, ""},
      {',', ' ', "A,B", -1, "A"},
  };
  for (const Case& t : cases) {
    char out[41];
    EXPECT_EQ(get_field(t.sep, t.stop, t.line, t.n, out), out);
    EXPECT_STREQ(out, t.field) << t.line << " field " << t.n;
  }
}

TEST(GetField, LooksAtEightyCharactersAndGivesAtMostForty) {
  // One byte more than the 41 that get_field may fill, for the guard.
  char out[42];
  out[41] = '#';
  std::string long_field(60, 'x');
  get_field(',', ' ', ("a," + long_field).c_str(), 1, out);
  EXPECT_EQ(std::string(out), std::string(40, 'x'));
  EXPECT_EQ(out[41], '#');

  std::string line = std::string(79, 'a') + ",b";  // the comma is the 80th character, b the 81st
  get_field(',', ' ', line.c_str(), 1, out);
  EXPECT_STREQ(out, "");
  // Now the comma is the 79th character and b the 80th, so b is kept and c is cut.
  line = std::string(78, 'a') + ",bc";
  get_field(',', ' ', line.c_str(), 1, out);
  EXPECT_STREQ(out, "b");
}

}  // namespace
