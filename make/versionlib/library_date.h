// The time stamp of one version inside a KOVA library, for names of the form
// LIBNAME[BRANCHSPEC].
#pragma once

#include <cstdint>

// The message of the last failed library lookup (255 characters and a NUL).
extern char lib_message[256];

// 0 with the version's packed time and date; -1 when the name is not of the
// library form; another negative code when it is but no stamp was found.
// The reason stays in lib_message.
int kovadate(const char* name, std::uint16_t* time, std::uint16_t* date);
