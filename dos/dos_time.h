// The packed time and date words of DOS directory entries.
#pragma once

#include <cstdint>
#include <ctime>

namespace dos {

// The date word: bits 15-9 the year less 1980, 8-5 the month, 4-0 the day.
constexpr std::uint16_t pack_date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// The time word: bits 15-11 the hour, 10-5 the minute, 4-0 the second halved
// (an odd second is dropped).
constexpr std::uint16_t pack_clock(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Packs a moment into the two words as the local clock shows it; years from
// 1980 to 2107.  A moment outside that range is clamped to its first or its
// last representable moment.
void pack_time(std::time_t t, std::uint16_t* time, std::uint16_t* date);

}  // namespace dos
