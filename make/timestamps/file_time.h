// Time stamps: the packed DOS time and date words of a file, a member of an
// archive or a version in a library.
#pragma once

#include <cstdint>

struct FileTime {
  std::uint16_t time;  // bits 15-11 hour, 10-5 minute, 4-0 second / 2
  std::uint16_t date;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
};

// The stamp of every node whose stamp cannot be found (nothing is older).
extern FileTime* zero_time;
// The stamp a root is compared with (nothing is newer).
extern FileTime* max_time;

// A new stamp, owned by the caller for the rest of the run.
FileTime* new_time(std::uint16_t time, std::uint16_t date);

// 1 when a is newer than b, -1 when older, 0 when equal: the date words
// decide first, then the time words, both as unsigned numbers.
int compare_time(const FileTime* a, const FileTime* b);

// Makes zero_time and max_time, in that order (done once at start).
void make_shared_times();

// Drops every stamp made so far (tests only).
void reset_times();
