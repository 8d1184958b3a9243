// ASCII text helpers that every part of the programs shares: case, white
// space.  Only the ASCII letters a to z and A to Z have a case here; every
// other byte stays as it is, whatever the locale says.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The upper-case form of an ASCII letter; any other byte unchanged.
constexpr char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-cases the NUL-terminated `s` in place.
inline void upcase(char* s) {
  for (; *s; ++s) *s = to_upper(*s);
}

// Upper-cases `s` in place.
inline void upcase(std::string& s) {
  for (char& c : s) c = to_upper(c);
}

// An upper-cased copy of `s`.
inline std::string upper_cased(std::string_view s) {
  std::string out(s);
  upcase(out);
  return out;
}

// A lower-cased copy of `s` (ASCII letters only).
inline std::string lower_cased(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Whether `a` and `b` are equal regardless of case.
inline bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  return true;
}

// White space: TAB, LF, VT, FF, CR and SPACE (codes 9 to 13 and 32).
constexpr bool is_white(char c) { return (c >= 9 && c <= 13) || c == ' '; }

// The first character at or after `s` that is not white space.
inline const char* skip_space(const char* s) {
  while (is_white(*s)) ++s;
  return s;
}
inline char* skip_space(char* s) {
  while (is_white(*s)) ++s;
  return s;
}

}  // namespace text
