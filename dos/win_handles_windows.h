// Open handles on Windows, for the Windows sources of dos/ alone: what a
// handle is, which file it is, and the C library descriptor the programs get.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "dos/file_system.h"

namespace dos::win {

// Whether the open handle is a file on a disk (not a device or a pipe).
inline bool on_disk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// What makes a file the same file: the serial number of its volume and its
// index there.
inline std::optional<FileId> id_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A C library descriptor for `handle`, in binary mode; -1 (the handle
// closed) when none can be had.
inline int descriptor(HANDLE handle, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

}  // namespace dos::win
