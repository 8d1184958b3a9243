// The packed time and date words of DOS directory entries.
#pragma once

#include <cstdint>
#include <ctime>

namespace dos {

// A time stamp as DOS keeps it: the packed time word and date word, in
// that order.  (The one time stamp of the programs; make/timestamps
// compares them.)
struct FileTime {
  std::uint16_t time;  // bits 15-11 hour, 10-5 minute, 4-0 second / 2
  std::uint16_t date;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
  bool operator==(const FileTime&) const = default;
};

// The date word: bits 15-9 the year less 1980, 8-5 the month, 4-0 the day.
constexpr std::uint16_t pack_date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// The time word: bits 15-11 the hour, 10-5 the minute, 4-0 the second halved
// (an odd second is dropped).
constexpr std::uint16_t pack_clock(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Packs the date and time that the local clock shows (the year in full, the
// month and the day from 1) into the two words.  The words hold the years
// from 1980 to 2107: a moment before is 1 January 1980, 00:00:00, a moment
// after is 31 December 2107, 23:59:58.  A leap second counts as second 59.
// Every system's clock comes here, so that all clamp alike.
inline void pack_local_time(int year, int month, int day, int hour, int minute, int second, std::uint16_t* time,
                            std::uint16_t* date) {
  if (year < 1980) {
    *time = pack_clock(0, 0, 0);
    *date = pack_date(1980, 1, 1);
  } else if (year > 2107) {
    *time = pack_clock(23, 59, 58);
    *date = pack_date(2107, 12, 31);
  } else {
    *time = pack_clock(hour, minute, second > 59 ? 59 : second);
    *date = pack_date(year, month, day);
  }
}

// Packs a moment into the two words as the local clock shows it, with the
// rules of summer time of that day (pack_local_time).
void pack_time(std::time_t t, std::uint16_t* time, std::uint16_t* date);

// The moment the clock shows now, packed into the two words.
FileTime current_time();

}  // namespace dos
