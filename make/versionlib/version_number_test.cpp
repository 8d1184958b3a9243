#include "make/versionlib/version_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "tests/support/recorded_messages.h"

namespace {

using namespace versionlib;

VerNum parse(const char* text) {
  VerNum v;
  ver_parse(text, &v);
  return v;
}

VerNum of(std::initializer_list<int> components) {
  VerNum v{};
  int i = 0;
  for (int c : components) v.comp[i++] = static_cast<std::int16_t>(c);
  return v;
}

std::string format(const VerNum& v) {
  char out[63];
  ver_format(v, out);
  return out;
}

void expect_components(const VerNum& v, std::initializer_list<int> expected, const char* text) {
  VerNum want = of(expected);
  for (int i = 0; i < VER_COMPONENTS; ++i) EXPECT_EQ(v.comp[i], want.comp[i]) << "\"" << text << "\" component " << i;
}

TEST(VerParse, ReadsLegalTextsComponentByComponent) {
  struct Case { const char* text; std::initializer_list<int> comps; const char* printed; };
  const Case cases[] = {
      {"3", {3}, "3"},
      {"3.2.1", {3, 2, 1}, "3.2.1"},
      {"*", {32767}, "*"},
      {"2.*", {2, 32767}, "2.*"},
      {"2.*-1", {2, 32766}, "2.*-1"},
      {"2.4.*-1", {2, 4, 32766}, "2.4.*-1"},
      {"-1", {32766}, "*-1"},
      {"32767", {32767}, "*"},
      {"1.*.0", {1, 32767}, "1.*"},
      {"1.*.", {1, 32767}, "1.*"},
      {"1.2.", {1, 2}, "1.2"},
      {"1.0", {1}, "1"},
      {"12A.3B", {12, 3}, "12.3"},
      {" 7", {7}, "7"},
      {"+5", {5}, "5"},
      {"1.123456.2", {1, 12345, 2}, "1.12345.2"},
      {"1.123456", {1, 12345}, "1.12345"},
      {"1.12345.2", {1, 12345, 2}, "1.12345.2"},
      {"1.0.0", {1}, "1"},
      {"1.2.3.4.5.6.7.8.9", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "1.2.3.4.5.6.7.8.9"},
  };
  for (const Case& t : cases) {
    VerNum v = parse(t.text);
    expect_components(v, t.comps, t.text);
    EXPECT_EQ(format(v), t.printed) << t.text;
  }
}

TEST(VerParse, GivesAnEmptyNumberForATextWithoutOne) {
  for (const char* text : {"0", "", "X", "**", "0.0", "A", "A.0", "-0", "*-"}) {
    VerNum v = parse(text);
    expect_components(v, {}, text);
    EXPECT_EQ(format(v), "0") << text;
  }
}

TEST(VerParse, MarksTextsThatBreakTheGrammarIllegal) {
  struct Case { const char* text; const char* printed; };
  const Case cases[] = {
      {"1.*.3", "-32767.*.3"},
      {"1.0.2", "-32767"},  // the stored 2 stands after the ending 0
      {"-5", "-32767"},
      {"1.-3", "-32767.-3"},
      {"32768", "-32767"},
      {"99999", "-32767"},
      // Beyond 16 bits: not the low 16 bits of the number (65537 is no 1).
      {"65535", "-32767"},
      {"65536", "-32767"},
      {"65537", "-32767"},
      {"1.65538", "-32767.-32768"},
      {"40000.2", "-32767.2"},
      {"0.1", "-32767.1"},
      {"A.1", "-32767.1"},
      {"1.*-1.2", "-32767.*-1.2"},
      {"-5.3", "-32767.3"},
  };
  for (const Case& t : cases) {
    VerNum v = parse(t.text);
    EXPECT_EQ(v.comp[0], VER_ILLEGAL) << t.text;
    EXPECT_EQ(format(v), t.printed) << t.text;
  }
}

TEST(VerParse, KeepsReadingTheComponentsOfAnIllegalText) {
  expect_components(parse("1.*.3.4"), {VER_ILLEGAL, 32767, 3, 4}, "1.*.3.4");
}

// A tenth component has no room in a VerNum.  One that reads as 0 changes
// nothing, as trailing zeros never do; any other makes the text illegal
// instead of being dropped, which would name a different version.
TEST(VerParse, RefusesATenthComponentThatIsNotZero) {
  struct Case { const char* text; bool legal; };
  const Case cases[] = {
      {"1.2.3.4.5.6.7.8.9.10", false},
      {"1.2.3.4.5.6.7.8.*.1", false},
      {"1.2.3.4.5.6.7.8.9.0.5", false},
      {"1.2.3.4.5.6.7.8.9.0", true},
      {"1.2.3.4.5.6.7.8.9.", true},
      {"1.2.3.4.5.6.7.8.9.0.0.X", true},
  };
  for (const Case& t : cases) {
    struct {
      VerNum v;
      std::int16_t after[4];
    } guarded;
    for (std::int16_t& a : guarded.after) a = 77;
    ver_parse(t.text, &guarded.v);
    for (std::int16_t a : guarded.after) EXPECT_EQ(a, 77) << t.text;
    if (t.legal) {
      expect_components(guarded.v, {1, 2, 3, 4, 5, 6, 7, 8, 9}, t.text);
    } else {
      EXPECT_EQ(guarded.v.comp[0], VER_ILLEGAL) << t.text;
    }
  }
}

TEST(VerFormat, PrintsTheStoredComponentsUpToTheFirstZero) {
  EXPECT_EQ(format(of({})), "0");
  EXPECT_EQ(format(of({0, 5})), "0");
  EXPECT_EQ(format(of({4, 0, 7})), "4");
  EXPECT_EQ(format(of({9, 8, 7, 6, 5, 4, 3, 2, 1})), "9.8.7.6.5.4.3.2.1");
  // The longest text there is fills the 62 characters exactly.
  VerNum widest;
  for (std::int16_t& c : widest.comp) c = -32768;
  char out[64];
  out[63] = '#';
  ver_format(widest, out);
  EXPECT_EQ(std::string(out).size(), 62u);
  EXPECT_EQ(out[63], '#');
}

TEST(VerCompText, WritesOneComponent) {
  struct Case { int comp; const char* text; int zero; };
  for (Case t : {Case{0, "0", 1}, Case{5, "5", 0}, Case{32767, "*", 0}, Case{32766, "*-1", 0},
                 Case{32765, "32765", 0}, Case{-32767, "-32767", 0}, Case{-32768, "-32768", 0}}) {
    char out[VER_COMP_TEXT_SIZE + 1];
    out[VER_COMP_TEXT_SIZE] = '#';
    EXPECT_EQ(ver_comp_text(static_cast<std::int16_t>(t.comp), out), t.zero) << t.comp;
    EXPECT_STREQ(out, t.text);
    EXPECT_EQ(out[VER_COMP_TEXT_SIZE], '#');
  }
}

TEST(VerEqual, ComparesUpToTheSharedEndingZero) {
  EXPECT_TRUE(ver_equal(parse("1.0"), parse("1")));
  EXPECT_TRUE(ver_equal(of({1, 0, 5}), of({1, 0, 6})));
  EXPECT_TRUE(ver_equal(of({}), of({0, 3})));
  EXPECT_TRUE(ver_equal(of({1, 2, 3, 4, 5, 6, 7, 8, 9}), of({1, 2, 3, 4, 5, 6, 7, 8, 9})));
  EXPECT_FALSE(ver_equal(of({1, 2, 3, 4, 5, 6, 7, 8, 9}), of({1, 2, 3, 4, 5, 6, 7, 8, 8})));
  EXPECT_FALSE(ver_equal(parse("1.2"), parse("1.3")));
  EXPECT_FALSE(ver_equal(parse("1.2"), parse("1")));
  EXPECT_FALSE(ver_equal(parse("1"), parse("1.2")));
}

TEST(VerLast, GivesTheIndexOfTheLastSetComponent) {
  struct Case { VerNum v; int last; };
  for (const Case& t : {Case{of({}), 0}, Case{of({7}), 0}, Case{of({3, 2, 1}), 2}, Case{of({1, 0, 5}), 0},
                        Case{of({0, 5}), 0}, Case{of({1, 2, 3, 4, 5, 6, 7, 8, 9}), 8}})
    EXPECT_EQ(ver_last(t.v), t.last) << format(t.v);
}

TEST(VerNext, AddsOneToTheLastComponent) {
  struct Case { VerNum before; const char* after; int index; };
  for (const Case& t : {Case{of({}), "1", 0}, Case{of({4}), "5", 0}, Case{of({3, 2}), "3.3", 1},
                        Case{of({1, 2, 3, 4, 5, 6, 7, 8, 9}), "1.2.3.4.5.6.7.8.10", 8}}) {
    VerNum v = t.before;
    EXPECT_EQ(ver_next(&v), t.index);
    EXPECT_EQ(format(v), t.after);
  }
}

struct TestVerCase {
  const char* candidate;
  int result;
};

void expect_test_ver(const char* wanted, std::initializer_list<TestVerCase> cases) {
  testing_support::RecordedMessages messages;
  for (const TestVerCase& t : cases) {
    int result = -1;
    std::string out = reports_of(messages, [&] { result = test_ver(parse(wanted), parse(t.candidate), messages); });
    EXPECT_EQ(result, t.result) << "W = " << wanted << ", R = " << t.candidate;
    EXPECT_EQ(out, "") << "W = " << wanted << ", R = " << t.candidate;
  }
}

TEST(TestVer, SortsTheHeadersOfALibraryAgainstAPlainNumber) {
  expect_test_ver("2.3.2", {{"1", 1}, {"2", 1}, {"2.1", 1}, {"2.3", 1}, {"2.3.1", 1},
                            {"2.3.2", 2},
                            {"3", 3}, {"1.1", 3}, {"2.2.1", 3}, {"2.4", 3}, {"2.3.2.1", 3}});
}

TEST(TestVer, TakesEveryVersionOfAStarredBranchAsAnAncestor) {
  expect_test_ver("2.*", {{"2.5", 1}, {"2", 1}, {"1", 1}, {"2.1", 1}, {"2.*", 2},
                          {"2.5.1", 3}, {"3", 3}, {"1.1", 3}});
  expect_test_ver("2.*-1", {{"2.5", 1}, {"2", 1}, {"2.5.1", 3}, {"3", 3}});
  expect_test_ver("*", {{"1", 1}, {"7", 1}, {"7.1", 3}});
}

TEST(TestVer, ReportsALaterVersionOnTheWantedBranchAsOutOfOrder) {
  testing_support::RecordedMessages messages;
  struct Case { const char* wanted; const char* candidate; const char* text; };
  for (const Case& t : {Case{"2.3.2", "2.3.3", "ERR: ver order, i=2\n"}, Case{"3", "4", "ERR: ver order, i=0\n"},
                        Case{"2.3", "2.4", "ERR: ver order, i=1\n"}}) {
    int result = -1;
    std::string out = reports_of(messages, [&] { result = test_ver(parse(t.wanted), parse(t.candidate), messages); });
    EXPECT_EQ(result, 0) << t.wanted << " " << t.candidate;
    EXPECT_EQ(out, t.text);
  }
}

TEST(VerMatches, AcceptsTheWantedNumberOrAVersionOnItsStarredBranch) {
  testing_support::RecordedMessages messages;
  struct Case { const char* wanted; const char* found; bool matches; };
  const Case cases[] = {
      {"2.*", "2", true},       {"2.*", "2.9", true},   {"2.*", "2.1", true},  {"2.*", "2.9.1", false},
      {"2.*", "3", false},      {"2.*", "1", false},    {"2.4", "2.3", false}, {"2.4", "2.4", true},
      {"*", "7", true},         {"*", "1", true},       {"*", "2.1", false},   {"2.3.1", "2.3.1", true},
      {"2.3.*", "2.3", true},   {"2.3.*", "2.4", false}, {"2.3.*", "2", false},
      {"*", "", false},         {"2.*", "0", false},    {"", "", false},       {"3", "", false},
  };
  for (const Case& t : cases) {
    int result = -1;
    std::string out = reports_of(messages, [&] { result = ver_matches(parse(t.wanted), parse(t.found), messages); });
    EXPECT_EQ(result != 0, t.matches) << "W = " << t.wanted << ", F = " << t.found;
    EXPECT_EQ(out, "");
  }
}

TEST(VerMatches, ComplainsOfAStarMinusOneLeftInTheWantedNumber) {
  testing_support::RecordedMessages messages;
  struct Case { const char* found; bool matches; };
  for (Case t : {Case{"2.5", false}, Case{"2.*-1", true}}) {
    VerNum wanted = parse("2.*-1");
    int result = -1;
    std::string out = reports_of(messages, [&] { result = ver_matches(wanted, parse(t.found), messages); });
    EXPECT_EQ(result != 0, t.matches) << t.found;
    EXPECT_EQ(out, t.matches ? "" : "ERR: LDnM1\n") << t.found;
    EXPECT_EQ(format(wanted), "2.*-1");
  }
}

}  // namespace
