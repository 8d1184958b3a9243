#include "make/versionlib/lib_strings.h"

#include <cstring>

namespace versionlib {
namespace {

// How much of a line get_field looks at, and how much of a field it gives.
constexpr int kFieldLineMax = 80;
constexpr int kFieldMax = 40;

}  // namespace

int char_pos(char c, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i)
    if (text[i] == c) return i;
  return -1;
}

int last_char_pos(char c, const char* text) {
  int last = -1;
  for (int i = 0; text[i] != '\0'; ++i)
    if (text[i] == c) last = i;
  return last;
}

char* bounded_copy(char* target, const char* source, int n) {
  if (n < 0) return target;
  int i = 0;
  for (; i < n && source[i] != '\0'; ++i) target[i] = source[i];
  for (; i <= n; ++i) target[i] = '\0';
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
