// Time stamps: the packed DOS time and date words of a file, a member of an
// archive or a version in a library.
#pragma once

#include <cstdint>

namespace timestamps {

struct FileTime {
  std::uint16_t time;  // bits 15-11 hour, 10-5 minute, 4-0 second / 2
  std::uint16_t date;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
};

// The stamp of every node whose stamp cannot be found (nothing is older).
constexpr FileTime zero_time{0, 0};
// The stamp a root is compared with (nothing is newer).
constexpr FileTime max_time{0xFFFF, 0xFFFF};

// 1 when a is newer than b, -1 when older, 0 when equal: the date words
// decide first, then the time words, both as unsigned numbers.
int compare_time(const FileTime& a, const FileTime& b);

}  // namespace timestamps
