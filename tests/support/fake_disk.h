// A disk in memory (dos/disk.h) for the tests of the layers above dos/:
// files with their bytes and time stamps, and directories, found as DOS
// finds names (in any case, with '\' or '/' between directories, "."
// components counting for nothing), with no temporary file and no clock.
// A file begun (begin_replace) answers for its name at once with the stamp
// `now`, as on the real disk, and takes its place whole when finished.
// Where the disk itself is the point (names on a real file system, pipes,
// links, permissions), the tests use the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/disk.h"

namespace testing_support {

class FakeDisk final : public dos::Disk {
 public:
  // The stamp of a file added without one: 1 January 2020, noon.
  static const dos::FileTime kNoon;

  // Puts a file of `bytes` with `stamp` under `name` (in place of any file
  // there), and the directories on the way to it.
  void add(std::string_view name, std::string bytes, dos::FileTime stamp = kNoon);
  // Gives the file `name` the stamp `stamp`.
  void set_stamp(std::string_view name, dos::FileTime stamp);
  // Makes the directory `name`, and those on the way to it.
  void add_directory(std::string_view name);
  // Removes the file `name`.
  void remove(std::string_view name);
  // Makes every read of the file `name` from `offset` on fail (EIO).
  void fail_reads(std::string_view name, std::int64_t offset = 0);
  // Makes opening the file `name` fail (EMFILE, too many open files),
  // while its stamp is still found.
  void refuse_opening(std::string_view name);
  // The bytes of the file `name`, or nothing.
  std::optional<std::string> contents(std::string_view name) const;
  // How many handles are open.
  std::size_t open_handles() const { return open_.size(); }

  dos::FileTime now{0x6000, 0x5021};  // the stamp of a file made here (begin_replace)
  std::int64_t room = -1;             // bytes the disk takes before it is full; -1: no end
  std::vector<std::string> prefetched;    // every name handed to prefetch, in order
  std::vector<std::string> stamps_asked;  // every name stamp_of was asked for, in order

  void prefetch(const char* name) override;
  std::optional<dos::FileTime> stamp_of(std::string_view name) override;
  int open_read(std::string_view name) override;
  int open_regular(std::string_view name) override;
  long read(int handle, void* buffer, std::size_t count) override;
  bool seek(int handle, std::int64_t offset) override;
  std::int64_t file_size(int handle) override;
  std::optional<dos::FileId> file_id(int handle) override;
  std::optional<dos::FileVersion> file_version(int handle) override;
  bool close(int handle) override;
  std::optional<dos::Replacement> begin_replace(std::string_view name, const std::vector<dos::FileId>& keep) override;
  long write(int handle, const void* buffer, std::size_t count) override;
  bool finish_replace(dos::Replacement& replacement) override;
  void abandon_replace(dos::Replacement& replacement) override;

 private:
  struct Entry {
    bool directory = false;
    std::shared_ptr<const std::string> bytes;  // a file's
    dos::FileTime stamp{};
    std::uint64_t inode = 0;
    std::uint64_t version = 0;  // counts the changes of its bytes
    std::int64_t fail_from = -1;  // reads from this offset on fail; -1: none do
    bool unopenable = false;      // opening it fails
  };
  struct Open {
    std::string key;
    std::shared_ptr<const std::string> bytes;  // as they were when it was opened
    std::uint64_t inode = 0;
    std::uint64_t version = 0;
    std::int64_t fail_from = -1;
    std::int64_t position = 0;
  };
  struct Making {
    std::string key;
    std::string bytes;  // written so far
  };
  // The key of a name: its components upper-cased, "." ones dropped,
  // joined by '\'.
  static std::string key_of(std::string_view name);
  // The key of the directory that holds the entry of `key` ("" for the
  // current one).
  static std::string parent_of(const std::string& key);
  Entry* file(std::string_view name);
  int open_entry(const std::string& key, const Entry& entry);

  std::map<std::string, Entry> entries_;  // by key
  std::map<int, Open> open_;              // the handles open for reading
  std::map<int, Making> making_;          // the files begun and not finished, by their handle
  int next_handle_ = 100;
  std::uint64_t next_inode_ = 1;
};

}  // namespace testing_support
