#include "make/timestamps/file_time.h"

namespace timestamps {

int compare_time(const FileTime& a, const FileTime& b) {
  if (a.date != b.date) return a.date > b.date ? 1 : -1;
  if (a.time != b.time) return a.time > b.time ? 1 : -1;
  return 0;
}

}  // namespace timestamps
