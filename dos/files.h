// DOS file services: the directory search, opening, creating, reading and
// seeking, on names resolved as DOS resolves them (see names.h).
//
// Handles are plain POSIX descriptors; -1 means "no file".  On failure errno
// tells why, so that callers can map it to a DOS error code of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace dos {

// The DOS directory search for a normal file: true, with the file's
// last-write time packed into the DOS time and date words, when `name`
// names a regular file; false otherwise (never for a directory).
bool find_first(std::string_view name, std::uint16_t* time, std::uint16_t* date);

// Packs a time into the DOS words, as the local clock shows it: hours,
// minutes and seconds halved; years from 1980 to 2107.  Times outside that
// range are clamped to its first or last representable moment.
void pack_time(std::time_t t, std::uint16_t* time, std::uint16_t* date);

// Opens an existing file for reading, bytes as stored.  A directory cannot
// be opened (errno ENOENT when nothing matches, EISDIR for a directory).
int open_read(std::string_view name);

// Creates a file for writing, or empties the existing one of that name in
// any case.  Returns -1 (with errno) when it cannot be created.
int create(std::string_view name);

// Reads up to `count` bytes; returns the number read, or -1 on an error.
// Interrupted reads are resumed.
long read(int handle, void* buffer, std::size_t count);

// Writes `count` bytes; returns the number written (fewer on a full disk),
// or -1 when nothing could be written.
long write(int handle, const void* buffer, std::size_t count);

// Moves to `offset` from the start of the file; false on failure.
bool seek(int handle, std::int64_t offset);

// Closes a handle; false when the close reported an error.
bool close(int handle);

// Removes the regular file that `name` names.  False, with errno, when it
// cannot be removed (ENOENT when no regular file answers to the name).
bool remove_file(std::string_view name);

// What makes two names or handles the same file.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

// The identity of an open file, or of the file a name resolves to.
std::optional<FileId> file_id(int handle);
std::optional<FileId> file_id(std::string_view name);

}  // namespace dos
