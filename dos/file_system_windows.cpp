// The file system on Windows, which resolves names as DOS did: without
// regard to case, with '\' or '/' between directories.  The names go to the
// system as they are, through the ANSI ("...A") functions, so that a name is
// the bytes the user typed, in the ANSI code page, as the programs treat
// every name; nothing is converted to UTF-16 here.
//
// Where Windows and the POSIX port answer differently, this follows Windows:
//  - Two entries that differ only in case cannot be in one directory, so the
//    POSIX port's rule "the exact spelling first, then the first case
//    variant in byte order" never has to choose.  Case is folded as Windows
//    folds it, for letters beyond ASCII too.
//  - The system's own name rules hold: trailing dots and spaces are
//    dropped, "C:" names a drive, "\\server\share" a network share, and
//    CON, NUL, PRN, AUX, COMn and LPTn are devices in every directory.
//  - '*' and '?' are never expanded: no search with wildcards is ever made
//    (the time comes from GetFileAttributesEx, not FindFirstFile), and the
//    system refuses them in a name.
//  - A link is the system's business; replacing a file through a symbolic
//    link replaces the link.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_time.h"
#include "dos/file_system.h"
#include "dos/interrupts.h"
#include "text/ascii.h"

namespace dos {

// Windows finds names regardless of case itself: nothing is kept.
class PathResolver {};

namespace {

// Sets errno from the system's last error, as the C library would.
void set_errno_from_system() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE: case ERROR_BAD_NETPATH: case ERROR_BAD_PATHNAME:
      errno = ENOENT;
      break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
      errno = EACCES;
      break;
    case ERROR_INVALID_HANDLE: errno = EBADF; break;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_NOT_READY: errno = ENXIO; break;
    case ERROR_BROKEN_PIPE: case ERROR_NO_DATA: errno = EPIPE; break;
    default: errno = EINVAL; break;
  }
}

enum class Kind { regular, directory, other };

bool kind_fits(Kind kind, Want want) { return fits(want, kind == Kind::directory, kind == Kind::regular); }

bool usable(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

// The sharing every file is opened with: others may read, write, rename and
// remove it meanwhile, as on POSIX, so that a file being written can be
// removed when the program is interrupted.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry at `path` (a directory too) with `access`; the handle, or
// INVALID_HANDLE_VALUE with the system's error.
HANDLE open_entry(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether the last component of `path` may be one of the device names that
// are there in every directory (CON, NUL, COM1, ...): the part before the
// first dot, without trailing spaces, is one of them.
bool may_be_device(std::string_view path) {
  std::size_t start = path.find_last_of("\\/:");
  std::string_view base = path.substr(start == std::string_view::npos ? 0 : start + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  auto is = [&](std::string_view device) { return text::equal_folded(base, device); };
  if (is("CON") || is("PRN") || is("AUX") || is("NUL") || is("CONIN$") || is("CONOUT$")) return true;
  if (base.size() == 4 && (text::equal_folded(base.substr(0, 3), "COM") || text::equal_folded(base.substr(0, 3), "LPT")))
    return base[3] >= '1' && base[3] <= '9';
  return false;
}

// Whether the open handle is a file on a disk (not a device or a pipe).
bool on_disk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// What is at `path`: its kind and attributes, or nothing (errno set).
struct Entry {
  Kind kind;
  WIN32_FILE_ATTRIBUTE_DATA data;
};

std::optional<Entry> entry_at(const std::string& path) {
  Entry entry{Kind::regular, {}};
  bool found = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &entry.data);
  if (found && (entry.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    entry.kind = Kind::directory;
    return entry;
  }
  if (!may_be_device(path)) {
    if (found) return entry;
    set_errno_from_system();
    return std::nullopt;
  }
  // A device answers only when it is opened.
  HANDLE h = open_entry(path, 0, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return std::nullopt;
  }
  if (!on_disk(h)) entry.kind = Kind::other;
  CloseHandle(h);
  return entry;
}

std::optional<Entry> find(std::string_view name, Want want) {
  if (!usable(name)) {
    errno = ENOENT;
    return std::nullopt;
  }
  auto entry = entry_at(std::string(name));
  if (entry && !kind_fits(entry->kind, want)) {
    errno = ENOENT;
    return std::nullopt;
  }
  return entry;
}

// What makes a file the same file: the serial number of its volume and its
// index there.
std::optional<FileId> id_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool is_kept(HANDLE handle, const std::vector<FileId>& keep) {
  auto id = on_disk(handle) ? id_of(handle) : std::nullopt;
  return id && std::find(keep.begin(), keep.end(), *id) != keep.end();
}

// Whether a file may be made with the name: not one that ends in a separator.
bool creatable(std::string_view name) {
  if (usable(name) && !is_separator(name.back())) return true;
  errno = ENOENT;
  return false;
}

// Opens `path` for writing without changing it (`disposition` OPEN_ALWAYS
// makes an empty file when there is none); INVALID_HANDLE_VALUE when that
// failed, with errno, which is EEXIST when the file is one of `keep`.
HANDLE open_to_write(const std::string& path, DWORD disposition, const std::vector<FileId>& keep) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
  } else if (is_kept(h, keep)) {
    CloseHandle(h);
    errno = EEXIST;
    h = INVALID_HANDLE_VALUE;
  }
  return h;
}

// The path of the entry that `name` names as it is spelled on disk, each
// component as the directory holds it, with '/' between them; ".." stays,
// and so does "." at the end, a drive ("C:") or a network share ("//server/share").
// Asked only for a name that is there: a name with '*' or '?' is not.
std::string spelled(std::string_view name) {
  std::string path;
  std::size_t at = 0;
  auto separator_at = [&](std::size_t i) { return i < name.size() && is_separator(name[i]); };
  if (separator_at(0) && separator_at(1)) {  // \\server\share
    path = "//";
    at = 2;
    for (int part = 0; part < 2 && at < name.size(); ++part) {
      std::size_t end = at;
      while (end < name.size() && !is_separator(name[end])) ++end;
      path.append(name.substr(at, end - at));
      at = end;
      if (separator_at(at)) path += '/';
      while (separator_at(at)) ++at;
    }
  } else {
    if (name.size() >= 2 && name[1] == ':') {
      path.append(name.substr(0, 2));
      at = 2;
    }
    if (separator_at(at)) path += '/';
  }
  std::size_t lead = path.size();
  while (at < name.size()) {
    while (separator_at(at)) ++at;
    std::size_t end = at;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (end == at) break;
    std::string_view component = name.substr(at, end - at);
    std::size_t next = end;
    while (separator_at(next)) ++next;
    if (component == "." && next < name.size()) {  // "." inside a name stays where it is
      at = end;
      continue;
    }
    if (path.size() > lead) path += '/';
    std::string typed = path + std::string(component);
    WIN32_FIND_DATAA found;
    HANDLE search = component == "." || component == ".." ? INVALID_HANDLE_VALUE : FindFirstFileA(typed.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      path += found.cFileName;
      FindClose(search);
    } else {
      path.append(component);
    }
    at = end;
  }
  return path;
}

// A C library descriptor for `handle`, in binary mode; -1 (the handle
// closed) when none can be had.
int descriptor(HANDLE handle, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

// The words of a local time as the system gives it.
DosStamp stamp_of(const SYSTEMTIME& t) {
  return DosStamp{pack_clock(t.wHour, t.wMinute, t.wSecond), pack_date(t.wYear, t.wMonth, t.wDay)};
}

// The time stamp of a file as DOS would have written it: the last-write time
// on the local clock, with the rules of summer time that held on that day,
// packed into the words with the second halved, clamped to 1 January 1980,
// 00:00:00 and 31 December 2107, 23:59:58.  This is what the POSIX port gets
// from localtime.  Windows' own conversion for DOS (FileTimeToLocalFileTime,
// then FileTimeToDosDateTime) applies today's offset to every time instead,
// so that every stamp would move by an hour when the clocks change, and no
// longer agree with the local times stored in archives and libraries.
DosStamp stamp_of_time(const FILETIME& written) {
  SYSTEMTIME utc, local;
  if (!FileTimeToSystemTime(&written, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return DosStamp{pack_clock(0, 0, 0), pack_date(1980, 1, 1)};
  if (local.wYear < 1980) return DosStamp{pack_clock(0, 0, 0), pack_date(1980, 1, 1)};
  if (local.wYear > 2107) return DosStamp{pack_clock(23, 59, 58), pack_date(2107, 12, 31)};
  return stamp_of(local);
}

// Makes a fresh file beside `target` to be written in its place, with a
// name that Windows chooses ("~dm" and four hexadecimal digits, ".tmp").
HANDLE make_temporary(const std::string& target, std::string* temp_path) {
  std::size_t cut = target.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "." : target.substr(0, cut + 1);
  char path[MAX_PATH];
  if (GetTempFileNameA(dir.c_str(), "~dm", 0, path) == 0) {
    set_errno_from_system();
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    int error = errno;
    DeleteFileA(path);
    errno = error;
    return h;
  }
  *temp_path = path;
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
  DosStamp stamp = stamp_of_time(moment);
  *time = stamp.time;
  *date = stamp.date;
}

FileSystem::FileSystem(bool) {}

FileSystem::~FileSystem() = default;

std::optional<std::string> FileSystem::resolve(std::string_view name, Want want) {
  if (!find(name, want)) return std::nullopt;
  return spelled(name);
}

std::optional<DosStamp> FileSystem::find_first(std::string_view name) {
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
  HANDLE h = CreateFileA(std::string(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return -1;
  }
  return descriptor(h, _O_RDONLY);
}

int FileSystem::open_regular(std::string_view name) {
  if (!find(name, Want::regular_file)) {
    errno = ENOENT;
    return -1;
  }
  HANDLE h = CreateFileA(std::string(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || !on_disk(h)) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    errno = ENOENT;
    return -1;
  }
  return descriptor(h, _O_RDONLY);
}

std::optional<FileId> FileSystem::file_id(std::string_view name) {
  if (!usable(name)) return std::nullopt;
  HANDLE h = open_entry(std::string(name), 0, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  auto id = id_of(h);
  CloseHandle(h);
  return id;
}

bool FileSystem::remove_file(std::string_view name) {
  if (!find(name, Want::regular_file)) {
    errno = ENOENT;
    return false;
  }
  if (DeleteFileA(std::string(name).c_str())) return true;
  set_errno_from_system();
  return false;
}

std::optional<Replacement> FileSystem::begin_replace(std::string_view name, const std::vector<FileId>& keep) {
  if (!creatable(name)) return std::nullopt;
  Replacement replacement;
  replacement.target_path = spelled(name);
  // Opening the file for writing, without changing it, tells whether it may
  // be written at all, and what it is.
  HANDLE h = open_to_write(replacement.target_path, OPEN_EXISTING, keep);
  if (h != INVALID_HANDLE_VALUE) {
    if (!on_disk(h)) {  // a device (NUL, CON): written as it is
      replacement.handle = descriptor(h, _O_WRONLY);
      if (replacement.handle < 0) return std::nullopt;
      return replacement;
    }
    CloseHandle(h);
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  h = make_temporary(replacement.target_path, &replacement.temp_path);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  remove_unless_finished(replacement.temp_path);
  replacement.handle = descriptor(h, _O_WRONLY);
  if (replacement.handle < 0) {
    discard(replacement.temp_path);
    return std::nullopt;
  }
  return replacement;
}

bool FileSystem::finish_replace(Replacement& replacement) {
  if (replacement.temp_path.empty()) return true;
  // The new file keeps what the attributes of the old one said (hidden,
  // system), as the POSIX port keeps the permission bits.
  DWORD old = GetFileAttributesA(replacement.target_path.c_str());
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (old != INVALID_FILE_ATTRIBUTES && (old & kKept)) SetFileAttributesA(replacement.temp_path.c_str(), old & kKept);
  if (MoveFileExA(replacement.temp_path.c_str(), replacement.target_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    finished(replacement.temp_path);
    replacement.temp_path.clear();
    return true;
  }
  set_errno_from_system();
  int error = errno;
  abandon_replace(replacement);
  errno = error;
  return false;
}

void FileSystem::abandon_replace(Replacement& replacement) {
  if (replacement.temp_path.empty()) return;
  discard(replacement.temp_path);
  replacement.temp_path.clear();
}

void FileSystem::forget_directories() {}

std::optional<FileId> file_id(int handle) {
  auto h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  return id_of(h);
}

}  // namespace dos
