// Names on Windows, for the Windows sources of dos/ alone: how a name that
// the programs hold (bytes in the ANSI code page, as the user typed them)
// becomes the path the system is asked with, how a name found on disk comes
// back, which names are devices, and the system's errors as errno.
//
// Every file call of dos/ on Windows goes through system_path and the wide
// ("...W") functions, so that a name of any length is found, as on POSIX.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace dos::win {

// The sharing every file is opened with: others may read, write, rename and
// remove it meanwhile, as on POSIX, so that a file being written can be
// removed when the program is interrupted.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path the system is asked with for `name`: its bytes read in the ANSI
// code page, as the "...A" functions read them.  A name whose full path is
// MAX_PATH characters or longer, which the system would refuse, is made
// absolute and normalised first, as the system does it for a shorter one
// ('/' as '\', "." and ".." resolved, trailing dots and spaces dropped), and
// given the prefix "\\?\", which lifts the limit and turns that normalising
// off.  A device name (CON, NUL, ...) stays as it is.
std::wstring system_path(std::string_view name);

// `name` in the ANSI code page; empty when a character of it has no byte
// there.
std::string ansi(std::wstring_view name);

// Sets errno from the system's last error, as the C library would.
void set_errno_from_system();

// Whether the last component of `path` may be one of the device names that
// are there in every directory (CON, NUL, COM0 to COM9, LPT0 to LPT9, ...):
// the part before its first dot, without trailing spaces, is one of them.
bool may_be_device(std::string_view path);

// Whether `name` holds one of the characters that a directory search takes
// as a wildcard ('*', '?', and '<', '>' and '"', which stand for '*', '?'
// and '.' there).  No such name is ever searched for.
bool has_wildcard(std::string_view name);

// Opens the entry at `path` (a directory too) with `access`; the handle, or
// INVALID_HANDLE_VALUE with the system's error.
HANDLE open_entry(std::string_view path, DWORD access, DWORD disposition);

// The path of the entry that `name` names as it is spelled on disk, each
// component as the directory holds it, with '/' between them; ".." stays,
// and so does "." at the end, a drive ("C:") or a network share
// ("//server/share").  A component with a wildcard, or one that is not
// there, stays as typed.
std::string spelled(std::string_view name);

}  // namespace dos::win
