// The file system on Windows, which resolves names as DOS did: without
// regard to case, with '\' or '/' between directories.  A name is the bytes
// the user typed, in the ANSI code page, as the programs treat every name;
// the system is asked in UTF-16 (win_names_windows.h), so that a name of any
// length is found.  This file looks names up, gives their time stamps, and
// opens and removes files; file_creation_windows.cpp creates and replaces
// them.
//
// Where Windows and the POSIX port answer differently, this follows Windows:
//  - Two entries that differ only in case cannot be in one directory, so the
//    POSIX port's rule "the exact spelling first, then the first case
//    variant in byte order" never has to choose.  Case is folded as Windows
//    folds it, for letters beyond ASCII too.
//  - The system's own name rules hold: trailing dots and spaces are
//    dropped, "C:" names a drive, "\\server\share" a network share, and
//    CON, NUL, PRN, AUX, COM0 to COM9 and LPT0 to LPT9 are devices in every
//    directory.
//  - '*' and '?' are never expanded: no search is ever made for a name that
//    holds a wildcard (the time comes from GetFileAttributesEx, not
//    FindFirstFile), and no file is made with one.
//  - A link is the system's business; replacing a file through a symbolic
//    link replaces the link.
#include <windows.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_time.h"
#include "dos/file_system.h"
#include "dos/path_resolver_windows.h"
#include "dos/win_handles_windows.h"
#include "dos/win_names_windows.h"

namespace dos {

namespace {

using win::set_errno_from_system;
using win::system_path;

enum class Kind { regular, directory, other };

bool kind_fits(Kind kind, Want want) { return fits(want, kind == Kind::directory, kind == Kind::regular); }

// What is at `path`: its kind and attributes, or nothing (errno set).
struct Entry {
  Kind kind;
  WIN32_FILE_ATTRIBUTE_DATA data;
};

std::optional<Entry> entry_at(std::string_view path) {
  Entry entry{Kind::regular, {}};
  bool found = GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &entry.data);
  if (found && (entry.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    entry.kind = Kind::directory;
    return entry;
  }
  if (!win::may_be_device(path)) {
    if (found) return entry;
    set_errno_from_system();
    return std::nullopt;
  }
  // A device answers only when it is opened.
  HANDLE h = win::open_entry(path, 0, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return std::nullopt;
  }
  if (!win::on_disk(h)) entry.kind = Kind::other;
  CloseHandle(h);
  return entry;
}

std::optional<Entry> find(std::string_view name, Want want) {
  if (!usable(name)) {
    errno = ENOENT;
    return std::nullopt;
  }
  auto entry = entry_at(name);
  if (entry && !kind_fits(entry->kind, want)) {
    errno = ENOENT;
    return std::nullopt;
  }
  return entry;
}

// The local time of the moment `utc` with the rules of summer time of its
// own year, as Windows knows them: those of the year on the local clock,
// which is another than the UTC year in the first or the last hours of a
// year.  (SystemTimeToTzSpecificLocalTime without a zone would apply this
// year's rules to every year.)
std::optional<SYSTEMTIME> local_time_of(const SYSTEMTIME& utc) {
  SYSTEMTIME local;
  WORD year = utc.wYear;
  for (int tries = 0; tries < 2; ++tries) {
    TIME_ZONE_INFORMATION zone;
    bool known = GetTimeZoneInformationForYear(year, nullptr, &zone);
    if (!SystemTimeToTzSpecificLocalTime(known ? &zone : nullptr, &utc, &local)) return std::nullopt;
    if (local.wYear == year) break;
    year = local.wYear;
  }
  return local;
}

// The time stamp of a file as DOS would have written it: the last-write time
// on the local clock, with the rules of summer time that held on that day,
// packed into the words.  This is what the POSIX port gets from localtime.
// Windows' own conversion for DOS (FileTimeToLocalFileTime, then
// FileTimeToDosDateTime) applies today's offset to every time instead, so
// that every stamp would move by an hour when the clocks change, and no
// longer agree with the local times stored in archives and libraries.
FileTime stamp_of_time(const FILETIME& written) {
  FileTime stamp;
  SYSTEMTIME utc;
  std::optional<SYSTEMTIME> local;
  if (FileTimeToSystemTime(&written, &utc)) local = local_time_of(utc);
  if (!local) {  // no time the clock can show: the first one the words hold
    pack_local_time(0, 1, 1, 0, 0, 0, &stamp.time, &stamp.date);
    return stamp;
  }
  pack_local_time(local->wYear, local->wMonth, local->wDay, local->wHour, local->wMinute, local->wSecond, &stamp.time,
                  &stamp.date);
  return stamp;
}

// Opens the file `name` names for reading; INVALID_HANDLE_VALUE, with
// errno, when it cannot be opened.
HANDLE open_to_read(std::string_view name) {
  HANDLE h = CreateFileW(system_path(name).c_str(), GENERIC_READ, win::kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) set_errno_from_system();
  return h;
}

}  // namespace

void pack_time(std::time_t t, std::uint16_t* time, std::uint16_t* date) {
  // Seconds since 1970 in the 100-nanosecond steps since 1601 of a FILETIME;
  // a moment before 1601 or after 3000 is clamped to it, and the words then
  // to their range.
  constexpr std::int64_t kFrom1601 = 11644473600, kTo3000 = 32503680000;
  std::int64_t seconds = std::clamp<std::int64_t>(t, -kFrom1601, kTo3000);
  std::int64_t steps = (seconds + kFrom1601) * 10000000;
  FILETIME moment{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  FileTime stamp = stamp_of_time(moment);
  *time = stamp.time;
  *date = stamp.date;
}

FileSystem::FileSystem(bool) : resolver_(std::make_unique<PathResolver>()) {}

FileSystem::~FileSystem() = default;

std::optional<std::string> FileSystem::resolve(std::string_view name, Want want) {
  if (!find(name, want)) return std::nullopt;
  return win::spelled(name);
}

std::optional<FileTime> FileSystem::stamp_of(std::string_view name) {
  // A file being made answers for its name with what it holds so far.
  if (auto temp = resolver_->made_as(name)) name = *temp;
  auto entry = find(name, Want::regular_file);
  if (!entry) return std::nullopt;
  return stamp_of_time(entry->data.ftLastWriteTime);
}

// Nothing is fetched ahead on Windows: it answers from its own cache of the
// directories, and whether two names are one file (a hard link, a junction)
// would cost opening every file.  Every name is asked when it is wanted.
bool FileSystem::fetches_ahead() const { return false; }

Fetched FileSystem::fetch(std::string_view) { return {}; }

FetchPlan FileSystem::plan_fetch(std::string_view) { return {}; }

Fetched FileSystem::stat_fetched(const char*) { return {}; }

int FileSystem::open_read(std::string_view name) {
  auto entry = find(name, Want::anything);
  if (!entry) return -1;
  if (entry->kind == Kind::directory) {
    errno = EISDIR;
    return -1;
  }
  HANDLE h = open_to_read(name);
  if (h == INVALID_HANDLE_VALUE) return -1;
  return win::descriptor(h, _O_RDONLY);
}

int FileSystem::open_regular(std::string_view name) {
  if (!find(name, Want::regular_file)) {
    errno = ENOENT;
    return -1;
  }
  HANDLE h = open_to_read(name);
  if (h == INVALID_HANDLE_VALUE || !win::on_disk(h)) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    errno = ENOENT;
    return -1;
  }
  return win::descriptor(h, _O_RDONLY);
}

std::optional<FileId> FileSystem::file_id(std::string_view name) {
  if (!usable(name)) return std::nullopt;
  HANDLE h = win::open_entry(name, 0, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  auto id = win::id_of(h);
  CloseHandle(h);
  return id;
}

bool FileSystem::remove_file(std::string_view name) {
  if (!find(name, Want::regular_file)) {
    errno = ENOENT;
    return false;
  }
  if (DeleteFileW(system_path(name).c_str())) return true;
  set_errno_from_system();
  return false;
}

void FileSystem::forget_directories() {}

std::optional<FileVersion> file_version(int handle) {
  auto h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return std::nullopt;
  auto steps = [](const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  FileId id{info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  auto size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return FileVersion{id, size, steps(info.ftLastWriteTime), steps(info.ftCreationTime)};
}

std::optional<FileId> file_id(int handle) {
  auto h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  return win::id_of(h);
}

}  // namespace dos
