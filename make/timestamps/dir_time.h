// The time stamp of a file from the directory.
#pragma once

#include <cstdint>

namespace dos {
class Disk;
}

namespace timestamps {

// The DOS directory search for `name` as a normal file (a regular file,
// never a directory; the name is resolved as DOS resolves it, and '*' and
// '?' are ordinary characters).  0 with the file's packed time and date,
// or -1 with nothing written.
int dir_time(dos::Disk& disk, const char* name, std::uint16_t* time, std::uint16_t* date);

}  // namespace timestamps
