// ARC archives built byte by byte, for tests of the archive lookup: member
// headers with any name, method, stored size and date, and the end header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_time.h"

namespace testing_support {

// A DOS packed date word and time word (seconds are halved).
using dos::pack_clock;
using dos::pack_date;

// The "(date, time)" pair that make -d prints for the two words.
inline std::string listed(std::uint16_t date, std::uint16_t time) {
  return "(" + std::to_string(date) + ", " + std::to_string(time) + ")";
}

// A member header: 29 bytes, or 25 for method 1 (no uncompressed size).
// `name` fills the 13-byte name field, NUL-padded; a name of 13 bytes has
// no NUL.  `stored_size` is written as given, whatever data follows.
inline std::string arc_header(std::string_view name, unsigned char method, std::uint32_t stored_size,
                              std::uint16_t date, std::uint16_t time) {
  std::string h;
  h += '\x1a';
  h += static_cast<char>(method);
  std::string field(name.substr(0, 13));
  field.resize(13, '\0');
  h += field;
  auto put = [&h](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) h += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(stored_size, 4);
  put(date, 2);
  put(time, 2);
  put(0x1234, 2);  // CRC
  if (method != 1) put(stored_size, 4);  // uncompressed size
  return h;
}

// A whole member: its header and `data` as its stored bytes.
inline std::string arc_member(std::string_view name, std::uint16_t date, std::uint16_t time,
                              std::string_view data = "data", unsigned char method = 2) {
  return arc_header(name, method, static_cast<std::uint32_t>(data.size()), date, time) + std::string(data);
}

// The end of an archive.
inline const std::string kArcEnd("\x1a\x00", 2);

}  // namespace testing_support
