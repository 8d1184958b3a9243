#include "make/timestamps/dir_time.h"

#include "dos/files.h"

int dir_time(const char* name, std::uint16_t* time, std::uint16_t* date) {
  std::uint16_t t, d;
  if (!dos::find_first(name, &t, &d)) return -1;
  *time = t;
  *date = d;
  return 0;
}
