// Time stamps: the packed DOS time and date words of a file, a member of an
// archive or a version in a library.
#pragma once

#include "dos/dos_time.h"

namespace timestamps {

// The packed time and date words (dos/dos_time.h).
using FileTime = dos::FileTime;

// The stamp of every node whose stamp cannot be found (nothing is older).
constexpr FileTime zero_time{0, 0};
// The stamp a root is compared with (nothing is newer).
constexpr FileTime max_time{0xFFFF, 0xFFFF};

// 1 when a is newer than b, -1 when older, 0 when equal: the date words
// decide first, then the time words, both as unsigned numbers.
int compare_time(const FileTime& a, const FileTime& b);

}  // namespace timestamps
