// errno values that only some systems have, for code that maps errno to
// something else: where the system lacks one, it stands for a value that
// errno never holds.
#pragma once

#include <cerrno>

namespace dos {

#ifdef EDQUOT
inline constexpr int kErrorQuotaExceeded = EDQUOT;  // a disk quota is used up
#else
inline constexpr int kErrorQuotaExceeded = -2;
#endif

#ifdef ENOMEDIUM
inline constexpr int kErrorNoMedium = ENOMEDIUM;  // no disk in the drive
#else
inline constexpr int kErrorNoMedium = -3;
#endif

}  // namespace dos
