// The disk (disk.h) of a program run on the file system: every directory is
// read once (a FileSystem that keeps its listings), and the time stamps
// named ahead (prefetch) are fetched on threads meanwhile, where the system
// gains by it (stamp_fetcher.h).  The answers are the file system's own: a
// stamp fetched ahead is what stamp_of would have said when it was fetched,
// and once a file is begun (begin_replace), every name that may find it is
// looked up afresh.  A program of one thread sees none of the threads:
// whatever it asks of the disk besides prefetch waits for the fetch to end.
#pragma once

#include <memory>

#include "dos/disk.h"
#include "dos/file_system.h"

namespace dos {

class StampFetcher;

class RealDisk final : public Disk {
 public:
  // Fetches ahead with up to `fetch_threads` threads (0: nothing is
  // fetched ahead).
  explicit RealDisk(int fetch_threads);
  ~RealDisk() override;
  RealDisk(const RealDisk&) = delete;
  RealDisk& operator=(const RealDisk&) = delete;

  void prefetch(const char* name) override;
  std::optional<FileTime> stamp_of(std::string_view name) override;
  int open_read(std::string_view name) override;
  int open_regular(std::string_view name) override;
  long read(int handle, void* buffer, std::size_t count) override;
  bool seek(int handle, std::int64_t offset) override;
  std::int64_t file_size(int handle) override;
  std::optional<FileId> file_id(int handle) override;
  std::optional<FileVersion> file_version(int handle) override;
  bool close(int handle) override;
  // Also forgets what was fetched for every name whose last component is
  // that of `name` or of the entry the new file is to take (as typed or as
  // on disk, in any case): those may find the new file.  (A name that
  // leads to a symbolic link is never fetched; the other names of an old
  // file keep it.)
  std::optional<Replacement> begin_replace(std::string_view name, const std::vector<FileId>& keep) override;
  long write(int handle, const void* buffer, std::size_t count) override;
  bool finish_replace(Replacement& replacement) override;
  void abandon_replace(Replacement& replacement) override;

 private:
  // Ends the fetch under way, if there is one: the file system is this
  // thread's again.
  void settle();

  FileSystem fs_{true};
  int fetch_threads_;
  std::unique_ptr<StampFetcher> fetcher_;  // made at the first prefetch
};

}  // namespace dos
