#include "kelpa/number.h"

namespace kelpa {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool parse_number(const char* run, std::size_t length, std::int32_t* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < length && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
  bool hexadecimal = i < length && run[i] == '$';
  if (hexadecimal) ++i;
  if (i == length) return false;  // a sign or '$' alone, or nothing

  std::uint64_t magnitude = 0;  // below 2^35 at every step
  int significant = 0;
  for (; i < length; ++i) {
    if (hexadecimal) {
      int digit = hex_digit(run[i]);
      if (digit < 0) return false;
      if (significant > 0 || digit != 0) ++significant;
      if (significant > 8) return false;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
    } else {
      if (run[i] < '0' || run[i] > '9') return false;
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(run[i] - '0');
      if (magnitude >= 0x80000000u) return false;
    }
  }
  // Negation and the conversion wrap, as the 32-bit arithmetic of the
  // numbers does: "-$80000000" is the most negative value.
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  *value = static_cast<std::int32_t>(bits);
  return true;
}

}  // namespace kelpa
