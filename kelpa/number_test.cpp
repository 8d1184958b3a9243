/*
 * Checks parse_number against tables of runs, through a helper that joins its bool result and its
 * output parameter into one optional, so that a refused run compares equal to nullopt.
 */
#include "kelpa/number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelpa {
namespace {

std::optional<std::int32_t> parsed(const std::string& run) {
  // No table expects 12345, so a true result that left the value unset would show as a mismatch.
  std::int32_t value = 12345;
  if (!parse_number(run.data(), run.size(), &value)) return std::nullopt;
  return value;
}

TEST(ParseNumber, ValidRuns) {
  struct Case {
    const char* run;
    std::int32_t value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-3", -3},
      {"0000000000000000000000000000005", 5},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"$1f", 31},
      {"$1F", 31},
      {"-$10", -16},
      {"+$a", 10},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"-$FFFFFFFF", 1},
      {"$000000000001", 1},  // leading zeros are not significant
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.run), c.value) << c.run;
}

// Decimal 2147483648 is refused with either sign, as the limit applies before negation.
TEST(ParseNumber, InvalidRuns) {
  for (const char* run : {"", "+", "-", "$", "-$", "$+5", "+-1", "1a", "12x", "x", "2147483648",
                          "-2147483648", "99999999999", "$123456789", "$G", "1.5", "I5"}) {
    EXPECT_EQ(parsed(run), std::nullopt) << run;
  }
}

}  // namespace
}  // namespace kelpa
