#include "make/versionlib/library_date.h"

char lib_message[256];

int kovadate(const char*, std::uint16_t* time, std::uint16_t* date) {
  *time = 0;
  *date = 0;
  lib_message[0] = '\0';
  return -1;
}
