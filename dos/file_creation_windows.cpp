// Replacing files on Windows: begin_replace, finish_replace and
// abandon_replace (a new file written beside the old one and put in its
// place only when complete; a device is written where it stands).  The
// names that Windows gives no file are refused: those with a character it
// refuses in a name, and the device names when no device answers to them.
#include <windows.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include "dos/file_system.h"
#include "dos/interrupts.h"
#include "dos/path_resolver_windows.h"
#include "dos/win_handles_windows.h"
#include "dos/win_names_windows.h"

namespace dos {
namespace {

using win::set_errno_from_system;
using win::system_path;

bool is_kept(HANDLE handle, const std::vector<FileId>& keep) {
  auto id = win::on_disk(handle) ? win::id_of(handle) : std::nullopt;
  return id && std::find(keep.begin(), keep.end(), *id) != keep.end();
}

// Whether a file may be made with the name: not one that ends in a
// separator, and none with a character that Windows refuses in a name
// (* ? < > " |).  The system would refuse most of them too, but a search
// takes * ? < > " as wildcards: "n*.txt" would be spelled as "notes.txt",
// and that file replaced.
bool creatable(std::string_view name) {
  if (!usable(name) || is_separator(name.back())) {
    errno = ENOENT;
    return false;
  }
  if (name.find_first_of("*?<>\"|") != std::string_view::npos) {
    errno = EINVAL;
    return false;
  }
  return true;
}

// Opens `path` for writing without changing it (`disposition` OPEN_ALWAYS
// makes an empty file when there is none); INVALID_HANDLE_VALUE when that
// failed, with errno, which is EEXIST when the file is one of `keep`.
HANDLE open_to_write(std::string_view path, DWORD disposition, const std::vector<FileId>& keep) {
  HANDLE h = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, win::kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
  } else if (is_kept(h, keep)) {
    CloseHandle(h);
    errno = EEXIST;
    h = INVALID_HANDLE_VALUE;
  }
  return h;
}

// Opens the device that a device name (CON, PRN, COM0, ...: may_be_device)
// names, for writing.  Such a name is written only when a device answers:
// Windows makes no file of it, and a device that is not there (PRN without a
// printer) is refused now rather than once the file is complete.
// INVALID_HANDLE_VALUE, errno ENXIO, when no device answers.
HANDLE open_device(std::string_view name) {
  HANDLE h = open_to_write(name, OPEN_EXISTING, {});
  if (h != INVALID_HANDLE_VALUE && !win::on_disk(h)) return h;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  errno = ENXIO;
  return INVALID_HANDLE_VALUE;
}

// Makes a fresh file beside `target` to be written in its place, named as
// the system names its temporary files ("~dm", hexadecimal digits, ".tmp").
// Each name tried is marked as unfinished before the file is made, so that
// there is no moment at which an interrupted run would leave it behind.
HANDLE make_temporary(const std::string& target, std::string* temp_path) {
  std::size_t cut = target.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "" : target.substr(0, cut + 1);
  std::random_device device;
  std::mt19937 random(device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char base[16];
    std::snprintf(base, sizeof base, "~dm%06x.tmp", static_cast<unsigned>(random() & 0xFFFFFF));
    std::string path = dir + base;
    remove_unless_finished(path);
    HANDLE h = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, win::kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *temp_path = std::move(path);
      return h;
    }
    DWORD error = GetLastError();
    mark_finished(path);  // another file's name, or none made: nothing of ours to remove
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      SetLastError(error);
      set_errno_from_system();
      return INVALID_HANDLE_VALUE;
    }
  }
  errno = EEXIST;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<Replacement> FileSystem::begin_replace(std::string_view name, const std::vector<FileId>& keep) {
  if (!creatable(name)) return std::nullopt;
  Replacement replacement;
  replacement.target_path = win::spelled(name);
  // Opening the file for writing, without changing it, tells whether it may
  // be written at all, and what it is.
  HANDLE h = win::may_be_device(name) ? open_device(name)
                                      : open_to_write(replacement.target_path, OPEN_EXISTING, keep);
  if (h != INVALID_HANDLE_VALUE) {
    if (!win::on_disk(h)) {  // a device (NUL, CON): written as it is
      replacement.handle = win::descriptor(h, _O_WRONLY);
      if (replacement.handle < 0) return std::nullopt;
      return replacement;
    }
    CloseHandle(h);
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  h = make_temporary(replacement.target_path, &replacement.temp_path);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  replacement.handle = win::descriptor(h, _O_WRONLY);
  if (replacement.handle < 0) {
    discard(replacement.temp_path);
    return std::nullopt;
  }
  resolver_->being_made(replacement.target_path, replacement.temp_path);
  return replacement;
}

bool FileSystem::finish_replace(Replacement& replacement) {
  if (replacement.temp_path.empty()) return true;
  resolver_->no_longer_made(replacement.temp_path);
  std::wstring target = system_path(replacement.target_path), temp = system_path(replacement.temp_path);
  // The new file keeps what the attributes of the old one said (hidden,
  // system), as the POSIX port keeps the permission bits.
  DWORD old = GetFileAttributesW(target.c_str());
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (old != INVALID_FILE_ATTRIBUTES && (old & kKept)) SetFileAttributesW(temp.c_str(), old & kKept);
  if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    mark_finished(replacement.temp_path);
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
  resolver_->no_longer_made(replacement.temp_path);
  discard(replacement.temp_path);
  replacement.temp_path.clear();
}

}  // namespace dos
