#include "make/timestamps/file_time.h"

#include <deque>

FileTime* zero_time = nullptr;
FileTime* max_time = nullptr;

namespace {
// Every stamp lives until the run ends; a deque keeps their addresses fixed.
std::deque<FileTime>& stamps() {
  static std::deque<FileTime> all;
  return all;
}
}  // namespace

FileTime* new_time(std::uint16_t time, std::uint16_t date) {
  return &stamps().emplace_back(FileTime{time, date});
}

int compare_time(const FileTime* a, const FileTime* b) {
  if (a->date != b->date) return a->date > b->date ? 1 : -1;
  if (a->time != b->time) return a->time > b->time ? 1 : -1;
  return 0;
}

void make_shared_times() {
  zero_time = new_time(0, 0);
  max_time = new_time(0xFFFF, 0xFFFF);
}

void reset_times() {
  stamps().clear();
  zero_time = max_time = nullptr;
}
