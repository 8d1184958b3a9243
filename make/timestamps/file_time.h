// Time stamps: the packed DOS time and date words of a file, a member of an
// archive or a version in a library.
#pragma once

#include <cstdint>
#include <string>

#include "dos/dos_time.h"

namespace timestamps {

// The packed time and date words (dos/dos_time.h).
using FileTime = dos::FileTime;

// Which source answered for a name's stamp.
enum class Source : std::uint8_t {
  none,       // none: the name has no stamp
  directory,  // a file in a directory
  archive,    // a member of an ARC archive
  library,    // a version in a KOVA library
};

// The stamp of every node whose stamp cannot be found (nothing is older).
constexpr FileTime zero_time{0, 0};
// The stamp a root is compared with (nothing is newer).
constexpr FileTime max_time{0xFFFF, 0xFFFF};

// 1 when a is newer than b, -1 when older, 0 when equal: the date words
// decide first, then the time words, both as unsigned numbers.
int compare_time(const FileTime& a, const FileTime& b);

// The stamp as people read it: "2026-12-15 09:30:02" (local time, as the
// words hold it); "no time stamp" for zero_time.
std::string readable(const FileTime& t);

}  // namespace timestamps
