/*
 * Runs tables of texts through scan_decimal alone, then together with held_at.
 */
#include "text/decimal.h"

#include <gtest/gtest.h>

namespace {

// A sign counts even with no digits after it, and only one is taken: in "--3" the second '-' ends
// the scan, so the digits are empty.
TEST(Decimal, ScansAsTheCLibraryDoes) {
  struct Case {
    const char* text;
    bool negative;
    const char* digits;
  } cases[] = {
      {"123", false, "123"},        {"  \t-42abc", true, "42"}, {"+7.5", false, "7"},
      {"-", true, ""},              {"x12", false, ""},         {"", false, ""},
      {"- 3", true, ""},            {"--3", true, ""},          {"\v\f\r\n 0009", false, "0009"},
  };
  for (const Case& c : cases) {
    text::DecimalText n = text::scan_decimal(c.text);
    EXPECT_EQ(n.negative, c.negative) << c.text;
    EXPECT_EQ(n.digits, c.digits) << c.text;
  }
}

// The long run of nines stops at its seventh digit, where 9999999 passes the limit; the sign is
// applied afterwards.
TEST(Decimal, HeldAtALimit) {
  const long limit = 1000000;
  struct Case {
    const char* text;
    long value;
  } cases[] = {
      {"0", 0},          {"999999", 999999},  {"1000000", 1000000}, {"1000001", 1000000},
      {"-99999999999999999999999999", -1000000}, {"", 0}, {"-17", -17},
  };
  for (const Case& c : cases) EXPECT_EQ(text::held_at(text::scan_decimal(c.text), limit), c.value) << c.text;
}

}  // namespace
