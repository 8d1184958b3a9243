// The file system as DOS shows it: names resolved as DOS resolves them (see
// names.h), the directory search, opening, creating and removing files.
//
// One FileSystem serves one program run.  It may keep the listing of every
// directory it reads, so that a run that looks up many names reads each
// directory once; it then expects directories to change only through it.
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

// A file opened for writing by FileSystem::create.
struct CreatedFile {
  int handle = -1;    // open for writing, empty
  std::string path;   // where it is on disk: the path to remove it by
  bool regular = false;  // a regular file (else a device or a pipe)
  bool other_names = false;  // the file has other names too (hard links)
};

// A new file being written for FileSystem::begin_replace.
struct Replacement {
  int handle = -1;          // open for writing, empty
  std::string temp_path;    // the file being written; empty when `target_path` is written directly
  std::string target_path;  // the file it takes the place of when finished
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

  // Creates `name` for writing the way DOS does: an existing entry of that
  // name in any case is replaced (so a directory of that name makes it
  // fail), else a file is made with the name as typed.  The file is opened
  // before it is emptied: when it is one of `keep`, it is left as it was
  // and nothing is returned (errno EEXIST).
  std::optional<CreatedFile> create(std::string_view name, const std::vector<FileId>& keep);

  // Prepares a new file for `name` (found as create finds it, and refused
  // when it is one of `keep`) that takes the place of the old one only when
  // finish_replace is called: until then it is a temporary file beside it.
  // A symbolic link is followed, so that the link points at the new file.
  // When the file is there already and is no regular file (a device, a
  // pipe, also one reached through a link such as /dev/stdout), it is
  // opened and written directly instead.
  std::optional<Replacement> begin_replace(std::string_view name, const std::vector<FileId>& keep);

  // Puts the new file in place, with the permission bits of the file it
  // replaces (or those of a new file); false, with errno, when that failed
  // (the temporary file is removed).  The caller closes the handle first:
  // an open file cannot be renamed or removed everywhere.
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
