// The time stamp of a member of an ARC archive, for names of the form
// ARCHIVE.ARC\MEMBER.
#pragma once

#include <cstdint>

// 0 with the member's packed time and date; -1 for every failure, also for
// a name that is not of the archive form.  `name` is cut at its last
// backslash while the archive is searched and is whole again on return.
int arc_time(char* name, std::uint16_t* time, std::uint16_t* date);
