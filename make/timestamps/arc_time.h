// The time stamp of a member of an ARC archive, for names of the form
// ARCHIVE.ARC\MEMBER (the archive's path may hold directories of its own).
#pragma once

#include <cstdint>

// The read buffer of the archive lookups, 8192 bytes: allocated when the
// first archive has been opened and kept for the rest of the run; null
// until then (and retried by each later lookup that opens an archive).
extern unsigned char* arc_buffer;

// Walks the headers of the archive named before the last backslash of
// `name` and gives the DOS packed time and date words stored for the member
// named after it (names compared regardless of case, ASCII letters only).
// 0 when the member was found; -1 with nothing written for every failure,
// also for a name that is not of the archive form.  The archive's own
// failures print one line on standard output: "could not open %s",
// "Could not MALLOC the 8K read buffer", "error reading %s" or "bad archive
// file, %s", with the archive's path.  `name` is cut at its last backslash
// while the archive is searched and is whole again on return.
int arc_time(char* name, std::uint16_t* time, std::uint16_t* date);
