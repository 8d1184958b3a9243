#include "make/versionlib/lib_strings.h"

#include <cstring>

namespace versionlib {
namespace {

// How much of a line get_field looks at, and how much of a field it gives.
constexpr int kFieldLineMax = 80;
constexpr int kFieldMax = 40;

}  // namespace

// The C library's string routines do the scanning: lists and libraries are
// read a line at a time, and these run over every line.
int char_pos(char c, const char* text) {
  const char* at = c == '\0' ? nullptr : std::strchr(text, c);
  return at ? static_cast<int>(at - text) : -1;
}

int last_char_pos(char c, const char* text) {
  const char* at = c == '\0' ? nullptr : std::strrchr(text, c);
  return at ? static_cast<int>(at - text) : -1;
}

char* bounded_copy(char* target, const char* source, int n) {
  if (n < 0) return target;
  std::size_t length = strnlen(source, static_cast<std::size_t>(n));
  std::memmove(target, source, length);
  std::memset(target + length, 0, static_cast<std::size_t>(n) + 1 - length);
  return target;
}

char* get_field(char separator, char stop, const char* line, int n, char* out) {
  char copy[kFieldLineMax + 1];
  bounded_copy(copy, line, kFieldLineMax);
  int cut = char_pos(stop, copy);
  if (cut >= 0) copy[cut] = '\0';

  char* rest = copy;
  for (int i = 0; i < n; ++i) {
    int sep = char_pos(separator, rest);
    rest = sep < 0 ? rest + std::strlen(rest) : rest + sep + 1;
  }
  int end = char_pos(separator, rest);
  if (end >= 0) rest[end] = '\0';
  return bounded_copy(out, rest, kFieldMax);
}

}  // namespace versionlib
