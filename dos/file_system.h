// The file system as DOS shows it: names resolved as DOS resolves them (see
// names.h), the directory search, opening, creating and removing files.
//
// One FileSystem serves one program run.  It may keep the listing of every
// directory it reads, so that a run that looks up many names reads each
// directory once; it then expects directories to change only through it.
//
// A file that replaces another (begin_replace) appears whole or not at
// all: it has no name until it is complete, and then takes the old one's
// place in one step.  Meanwhile the directory search answers for the name
// with the new file, as if it were in place already, so that a program that
// looks up the name of what it is writing sees what it wrote.
//
// Errors, in all of dos/: an answer that may be missing is a std::optional
// (nothing when there is none); a handle is a plain descriptor (see
// files.h), -1 meaning "no file"; an operation that only succeeds or fails
// gives a bool.  On failure errno tells why, so that callers can map it to
// a DOS error code of their own.  Nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_time.h"
#include "dos/names.h"

namespace dos {

// What makes two names or handles the same file.
struct FileId {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FileId&) const = default;
};

// The directory's answer for a name, asked ahead of when it is wanted.
struct Fetched {
  bool known = false;             // false: nothing was fetched; ask when it is wanted
  std::optional<FileTime> stamp;  // the regular file's time stamp, or none when there is no such file
};

// A new file being written for FileSystem::begin_replace.
struct Replacement {
  int handle = -1;          // open for writing: empty, or where a stream written in place stands
  std::string temp_path;    // the named temporary file being written, when the new file has a name yet
  std::string target_path;  // the file it takes the place of when finished (where the links lead)
  int new_file = -1;        // the file system's own handle of the new file; -1 where none is kept
  // Whether `target_path` itself is written (a device, a pipe, a stream).
  bool in_place() const { return temp_path.empty() && new_file < 0; }
};

// The directory answer for a name, half done (FileSystem::plan_fetch): the
// answer, or the path whose stat gives it.
struct FetchPlan {
  Fetched answer;               // the answer, unless a path is named below
  const char* entry = nullptr;  // the path to stat, when it is the name of an entry of a kept listing
  std::string path;             // ... else the path to stat, if not empty
  bool wants_stat() const { return entry || !path.empty(); }
};

// How the file system resolves names and what it remembers of directories
// (each system has its own).
class PathResolver;

class FileSystem {
 public:
  // With `keep_listings`, every directory read is kept for the life of the
  // object; without, every lookup sees the directory as it is.
  explicit FileSystem(bool keep_listings = false);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // The path on disk of the entry that `name` names, or nothing.
  std::optional<std::string> resolve(std::string_view name, Want want);

  // The directory search for a normal file: the last-write time of the
  // regular file `name` names, in local time packed into the DOS words, or
  // nothing (never for a directory).
  std::optional<FileTime> stamp_of(std::string_view name);

  // Whether asking ahead (fetch) pays: false where the system answers every
  // lookup as quickly itself, and fetch then knows nothing.
  bool fetches_ahead() const;

  // stamp_of asked ahead of when it is wanted (see stamp_fetcher.h).  A
  // name that leads to a symbolic link is not fetched: what it names may
  // come into being or change under another name.
  Fetched fetch(std::string_view name);

  // fetch in two halves, so that the second may run on other threads: the
  // first resolves the name (reading directories), the second, stat_fetched,
  // asks for the time stamp of the path it names.
  FetchPlan plan_fetch(std::string_view name);
  // What stat says of `path` (a plan's); touches nothing of a FileSystem.
  static Fetched stat_fetched(const char* path);

  // Opens an existing file for reading, bytes as stored.  Never a directory
  // (errno ENOENT when nothing matches, EISDIR for a directory).
  int open_read(std::string_view name);

  // Opens the regular file `name` names for reading; anything else (a
  // directory, a device, a pipe) counts as not there (errno ENOENT).  Never
  // waits for a pipe's writer.
  int open_regular(std::string_view name);

  // The identity of the file `name` names, or nothing.
  std::optional<FileId> file_id(std::string_view name);

  // Removes the regular file `name` names.  False, with errno, when it
  // cannot be removed (ENOENT when no regular file answers to the name).
  bool remove_file(std::string_view name);

  // Prepares a new file for `name` that takes the place of the old one,
  // whole, only when finish_replace is called.  The name is found the way
  // DOS creates a file: an existing entry of that name in any case (so a
  // directory of that name makes it fail), else the name as typed; a
  // symbolic link is followed, so that the link leads to the new file.  The
  // old file must be one the user may write, and none of `keep` (else
  // nothing is returned, errno EEXIST).
  //
  // Until it is finished the new file has no name on disk (where the
  // system cannot make such a file, it is a temporary file beside the old
  // one, which a killed program leaves behind), so that a run that ends any
  // way leaves the old file as it was.  Meanwhile stamp_of and fetch find
  // the new file under the name (any spelling, also through links), as if
  // it were in place; opening the name opens the old file.
  //
  // A name that leads to something other than a regular file is written in
  // place, never replaced: an open stream of this process (named through
  // /dev/stdout, /dev/fd/N, /proc/self/fd/N or a link to one of them) is
  // written through its descriptor, where the stream stands, appending when
  // it appends; another process's (/proc/PID/fd/N) is opened to append; a
  // device or a pipe is opened as it is, a pipe without a reader refused at
  // once (ENXIO) rather than waited for.
  std::optional<Replacement> begin_replace(std::string_view name, const std::vector<FileId>& keep);

  // Puts the new file in place once it is on the disk, with the permission
  // bits, owner and group of the file it replaces (those the user may set:
  // a set-user-ID or set-group-ID bit goes with an owner or group that
  // could not be kept), or those of a new file; false, with errno, when
  // that failed (the new file is given up).  The caller closes the handle
  // first: an open file cannot be renamed or removed everywhere.
  bool finish_replace(Replacement& replacement);

  // Removes the new file, leaving the old one as it was; the handle is
  // closed first, as for finish_replace.
  void abandon_replace(Replacement& replacement);

  // Drops every kept listing.
  void forget_directories();

 private:
  std::unique_ptr<PathResolver> resolver_;
};

// The identity of an open file, or nothing.
std::optional<FileId> file_id(int handle);

// What tells one state of a file's contents from another: its identity,
// size and times of change.
struct FileVersion {
  FileId id;
  std::int64_t size;
  std::int64_t modified;  // in the system's finest steps
  std::int64_t changed;   // ... the time of the last change of any kind, where the system keeps one
  bool operator==(const FileVersion&) const = default;
};

// The version of an open file, or nothing.
std::optional<FileVersion> file_version(int handle);

}  // namespace dos
