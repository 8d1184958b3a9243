#include "make/engine/text_scan.h"

#include <cstring>

#include "text/ascii.h"

namespace engine {

char* next_word(char** cursor) {
  char* start = text::skip_space(*cursor);
  if (*start == '\0') {
    *cursor = start;
    return nullptr;
  }
  char* end = start;
  while (*end && !text::is_white(*end)) ++end;
  if (*end) *end++ = '\0';
  *cursor = end;
  return start;
}

namespace {
char escaped(char c) {
  switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;  // a backquote, a '!' or any other character stands for itself
  }
}
}  // namespace

void strip_line(char* line, char stop) {
  // Up to the first backquote or stop character, the line stays as it is.
  const char specials[] = {'`', stop, '\0'};
  char* write = line + std::strcspn(line, specials);
  const char* read = write;
  while (*read && *read != stop) {
    if (read[0] == '`' && read[1] != '\0') {
      *write++ = escaped(read[1]);
      read += 2;
    } else {
      *write++ = *read++;
    }
  }
  *write = '\0';
}

}  // namespace engine
