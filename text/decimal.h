// Decimal numbers at the start of a text, found the way the C library's
// conversions find them: leading white space, at most one sign, then the
// digits up to the first byte that is not one.  What the digits are worth
// (held at a limit, or kept to so many bits) is for the caller to say.
#pragma once

#include <string_view>

namespace text {

struct DecimalText {
  bool negative = false;     // a '-' came before the digits
  std::string_view digits;   // the run of digits; empty when there is none (the number is 0)
};

// The number at the start of the NUL-terminated `s`.
DecimalText scan_decimal(const char* s);

// The value of `number`, its magnitude held at `limit` so that a long run
// of digits never wraps round into a plausible value.
long held_at(const DecimalText& number, long limit);

}  // namespace text
