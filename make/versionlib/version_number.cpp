#include "make/versionlib/version_number.h"

#include "dos/messages.h"

#include <cstdio>
#include <cstring>

#include "make/versionlib/lib_strings.h"
#include "text/decimal.h"

namespace versionlib {
namespace {

// Only the first five characters of a component are read.
constexpr int kComponentChars = 5;

// A component beyond what 16 bits hold: never a legal one.
constexpr std::int16_t kTooLarge = -32768;

// One component's text as a number: "*" and "*-1" by name, anything else
// as a signed decimal (leading white space, one sign, digits up to the
// first non-digit, 0 without digits).  -1 means the same as "*-1".  A
// number beyond 32767 either way is kTooLarge, which no legal version has
// (kept to 16 bits, 65537 would name version 1).
std::int16_t component_value(const char* text) {
  if (std::strcmp(text, "*") == 0) return VER_STAR;
  if (std::strcmp(text, "*-1") == 0) return VER_STAR_MINUS1;
  text::DecimalText number = text::scan_decimal(text);
  unsigned value = 0;
  for (char digit : number.digits) {
    value = value * 10 + static_cast<unsigned>(digit - '0');
    if (value > 32767) return kTooLarge;  // (five characters at most: no overflow)
  }
  auto result = static_cast<std::int16_t>(number.negative ? -static_cast<int>(value) : static_cast<int>(value));
  return result == -1 ? VER_STAR_MINUS1 : result;
}

}  // namespace

void ver_clear(VerNum* v) {
  for (std::int16_t& c : v->comp) c = 0;
}

void ver_parse(const char* text, VerNum* v) {
  ver_clear(v);
  std::int16_t previous = 1;
  const char* rest = text;
  for (int i = 0;; ++i) {
    int dot = char_pos('.', rest);
    char component[kComponentChars + 1];
    bounded_copy(component, rest, dot < 0 || dot > kComponentChars ? kComponentChars : dot);
    std::int16_t value = component_value(component);

    bool in_order = previous >= 1 && previous < VER_STAR_MINUS1 && value >= 0;
    if (in_order) previous = value;
    if (i < VER_COMPONENTS) {
      v->comp[i] = value;
      if (!in_order && value != 0) v->comp[0] = VER_ILLEGAL;
    } else if (value != 0) {
      // A tenth component (or later) that is not 0 has no room: rather than
      // dropping it and naming another version, the text is illegal.
      v->comp[0] = VER_ILLEGAL;
    }
    if (dot < 0) break;
    rest += dot + 1;
  }
}

int ver_comp_text(std::int16_t component, char* out) {
  if (component == VER_STAR)
    std::strcpy(out, "*");
  else if (component == VER_STAR_MINUS1)
    std::strcpy(out, "*-1");
  else
    std::snprintf(out, VER_COMP_TEXT_SIZE, "%d", component);
  return component == 0;
}

void ver_format(const VerNum& v, char* out) {
  char component[VER_COMP_TEXT_SIZE];
  ver_comp_text(v.comp[0], component);
  std::strcpy(out, component);
  if (v.comp[0] == 0) return;
  for (int i = 1; i < VER_COMPONENTS; ++i) {
    if (ver_comp_text(v.comp[i], component)) break;
    std::strcat(out, ".");
    std::strcat(out, component);
  }
}

int ver_equal(const VerNum& a, const VerNum& b) {
  for (int i = 0; i < VER_COMPONENTS; ++i) {
    if (a.comp[i] != b.comp[i]) return 0;
    if (a.comp[i] == 0) return 1;
  }
  return 1;
}

int ver_last(const VerNum& v) {
  if (v.comp[0] == 0) return 0;
  for (int i = 1; i < VER_COMPONENTS; ++i)
    if (v.comp[i] == 0) return i - 1;
  return VER_COMPONENTS - 1;
}

int ver_next(VerNum* v) {
  int last = ver_last(*v);
  v->comp[last] = static_cast<std::int16_t>(v->comp[last] + 1);
  return last;
}

int test_ver(const VerNum& wanted, const VerNum& candidate, dos::Messages& messages) {
  if (ver_equal(wanted, candidate)) return 2;
  int lw = ver_last(wanted);
  int lr = ver_last(candidate);
  if (lr > lw) return 3;
  for (int i = 0; i <= lw; ++i) {
    if (wanted.comp[i] > candidate.comp[i]) return i >= lr ? 1 : 3;
    if (wanted.comp[i] < candidate.comp[i]) {
      if (i < lw) return 3;
      messages.report("ERR: ver order, i=%d\n", i);
      return 0;
    }
  }
  messages.report("ERR: test_ver/for\n");
  return 1;
}

int ver_matches(const VerNum& wanted, const VerNum& found, dos::Messages& messages) {
  if (found.comp[0] == 0) return 0;
  if (ver_equal(wanted, found)) return 1;
  int a = ver_last(wanted);
  int b = ver_last(found);
  if (wanted.comp[a] == VER_STAR_MINUS1) messages.report("ERR: LDnM1\n");
  if (wanted.comp[a] != VER_STAR) return 0;
  if (b != a && b != a - 1) return 0;
  VerNum w = wanted;
  VerNum f = found;
  w.comp[a] = 0;
  f.comp[a] = 0;
  return ver_equal(w, f);
}

}  // namespace versionlib
