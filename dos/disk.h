// The disk as the layers above dos/ see it: the directory search for time
// stamps, files opened for reading by handle, and new files that take their
// name whole.  A narrow seam: dosmake's layers (make/) take a Disk, never
// the file system itself.  The real one is the file system with its time
// stamps fetched ahead (RealDisk, real_disk.h); the tests put a disk in
// memory in its place (tests/support/fake_disk.h), so that what lies above
// is tested without temporary files.
//
// Errors: as in all of dos/ (file_system.h).  An answer that may be missing
// is a std::optional, a handle -1 for "no file", an operation that only
// succeeds or fails a bool; errno tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/byte_source.h"
#include "dos/dos_time.h"
#include "dos/file_system.h"

namespace dos {

class Disk {
 public:
  virtual ~Disk() = default;

  // Says that the stamp of `name` will be asked for (stamp_of): the disk
  // may find it ahead, meanwhile.  `name` (NUL-terminated) stays as it is
  // for as long as the disk lives.  A hint only: the answer of stamp_of is
  // the same with it and without it.
  virtual void prefetch(const char* name) = 0;

  // The directory search for a normal file (FileSystem::stamp_of): the
  // time stamp of the regular file `name` names, or nothing.
  virtual std::optional<FileTime> stamp_of(std::string_view name) = 0;

  // Opens the file `name` names for reading (FileSystem::open_read): never
  // a directory.  A handle, or -1.
  virtual int open_read(std::string_view name) = 0;

  // Opens the regular file `name` names for reading; anything else counts
  // as not there (FileSystem::open_regular).  A handle, or -1.
  virtual int open_regular(std::string_view name) = 0;

  // On a handle of this disk, as the calls of files.h and file_system.h on
  // a handle: reads up to `count` bytes (0 at the end, -1 on an error),
  // moves to `offset` from the start, gives the size (-1 when it has
  // none), the identity and the version of the file, and closes it.
  virtual long read(int handle, void* buffer, std::size_t count) = 0;
  virtual bool seek(int handle, std::int64_t offset) = 0;
  virtual std::int64_t file_size(int handle) = 0;
  virtual std::optional<FileId> file_id(int handle) = 0;
  virtual std::optional<FileVersion> file_version(int handle) = 0;
  virtual bool close(int handle) = 0;

  // Reads as a DOS read does, until `count` bytes have come or the file
  // ends (files.h, read_full).
  std::size_t read_full(int handle, void* buffer, std::size_t count, int* error);

  // A new file for `name` that takes the old one's place whole, only when
  // finished (FileSystem::begin_replace): its replacement.handle is open
  // for writing.  Meanwhile stamp_of finds the new file under the name.
  virtual std::optional<Replacement> begin_replace(std::string_view name, const std::vector<FileId>& keep) = 0;
  // Writes `count` bytes to a new file's handle: the number written (fewer
  // on a full disk), or -1.
  virtual long write(int handle, const void* buffer, std::size_t count) = 0;
  // Puts the new file in place, once its handle is closed; false when that
  // failed.  Or gives it up, leaving the old file as it was.
  virtual bool finish_replace(Replacement& replacement) = 0;
  virtual void abandon_replace(Replacement& replacement) = 0;
};

// The bytes of a file open on a disk, from where it stands, for a reader
// of bytes (TextReader); the source does not close it.
class DiskFileSource final : public ByteSource {
 public:
  DiskFileSource(Disk& disk, int handle) : disk_(disk), handle_(handle) {}
  long read(void* buffer, std::size_t count) override { return disk_.read(handle_, buffer, count); }

 private:
  Disk& disk_;
  int handle_;
};

}  // namespace dos
