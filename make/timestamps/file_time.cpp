/*
 * Orders packed stamps word by word and unpacks their bit fields into text.
 */
#include "make/timestamps/file_time.h"

#include <cstdio>

namespace timestamps {

int compare_time(const FileTime& a, const FileTime& b) {
  if (a.date != b.date) return a.date > b.date ? 1 : -1;
  if (a.time != b.time) return a.time > b.time ? 1 : -1;
  return 0;
}

std::string readable(const FileTime& t) {
  if (t == zero_time) return "no time stamp";
  char text[32];
  // Date word 4662 gives 9, 1 and 22, so 1989-01-22; the seconds field counts in twos.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (t.date >> 9), (t.date >> 5) & 15,
                t.date & 31, t.time >> 11, (t.time >> 5) & 63, (t.time & 31) * 2);
  return text;
}

}  // namespace timestamps
