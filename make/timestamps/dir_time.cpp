/*
 * Tests the disk's single answer before writing either word, then splits it between the two.
 */
#include "make/timestamps/dir_time.h"

#include "dos/disk.h"

namespace timestamps {

int dir_time(dos::Disk& disk, const char* name, std::uint16_t* time, std::uint16_t* date) {
  auto stamp = disk.stamp_of(name);
  if (!stamp) return -1;
  *time = stamp->time;
  *date = stamp->date;
  return 0;
}

}  // namespace timestamps
