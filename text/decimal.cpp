/*
 * Reads a number in two steps: scan_decimal finds sign and digits as a view into the caller's
 * text, and held_at works out the value.
 */
#include "text/decimal.h"

#include "text/ascii.h"

namespace text {

DecimalText scan_decimal(const char* s) {
  DecimalText number;
  s = skip_space(s);
  if (*s == '+' || *s == '-') number.negative = *s++ == '-';
  const char* start = s;
  while (*s >= '0' && *s <= '9') ++s;
  number.digits = std::string_view(start, static_cast<std::size_t>(s - start));
  return number;
}

long held_at(const DecimalText& number, long limit) {
  long value = 0;
  for (char digit : number.digits) {
    value = value * 10 + (digit - '0');
    // With limit 100, "1234" goes 1, 12, 123 and is held at 100.
    if (value >= limit) {
      value = limit;
      break;
    }
  }
  return number.negative ? -value : value;
}

}  // namespace text
