/*
 * Answers for time stamps from what was fetched ahead, and for the rest from the file system.
 * Names are queued by prefetch; the next request that needs fs_ ends the fetch first, because the
 * fetching threads use fs_ too. Calls on an open handle do not touch fs_, so they go straight
 * through without waiting.
 */
#include "dos/real_disk.h"

#include "dos/files.h"
#include "dos/names.h"
#include "dos/stamp_fetcher.h"

namespace dos {

RealDisk::RealDisk(int fetch_threads) : fetch_threads_(fetch_threads) {}

// Defined here, where StampFetcher is a complete type, as unique_ptr needs to delete it.
RealDisk::~RealDisk() = default;

void RealDisk::settle() {
  if (fetcher_ && !fetcher_->finished()) fetcher_->finish(fetch_threads_);
}

void RealDisk::prefetch(const char* name) {
  if (fetch_threads_ <= 0) return;
  if (!fetcher_) {
    if (!fs_.fetches_ahead()) {
      // With 0 here, later calls return at the first check.
      fetch_threads_ = 0;
      return;
    }
    fetcher_ = std::make_unique<StampFetcher>(fs_);
  }
  // Once settle has finished the fetch, add ignores the name, and stamp_of asks the file system
  // for it unless it was fetched before.
  fetcher_->add(name);
}

std::optional<FileTime> RealDisk::stamp_of(std::string_view name) {
  settle();
  if (fetcher_) {
    Fetched fetched = fetcher_->answer(name);
    if (fetched.known) return fetched.stamp;
  }
  return fs_.stamp_of(name);
}

int RealDisk::open_read(std::string_view name) {
  settle();
  return fs_.open_read(name);
}

int RealDisk::open_regular(std::string_view name) {
  settle();
  return fs_.open_regular(name);
}

long RealDisk::read(int handle, void* buffer, std::size_t count) { return dos::read(handle, buffer, count); }

bool RealDisk::seek(int handle, std::int64_t offset) { return dos::seek(handle, offset); }

std::int64_t RealDisk::file_size(int handle) { return dos::file_size(handle); }

std::optional<FileId> RealDisk::file_id(int handle) { return dos::file_id(handle); }

std::optional<FileVersion> RealDisk::file_version(int handle) { return dos::file_version(handle); }

bool RealDisk::close(int handle) { return dos::close(handle); }

std::optional<Replacement> RealDisk::begin_replace(std::string_view name, const std::vector<FileId>& keep) {
  settle();
  auto replacement = fs_.begin_replace(name, keep);
  if (!replacement) return std::nullopt;
  set_binary(replacement->handle);  // the CR LF goes out as written
  // Beginning out.BAT drops the stamps of OUT.BAT and sub/../out.bat but keeps that of Other.C:
  // only last components are compared, ignoring case.
  if (fetcher_) fetcher_->forget_last_component(last_component(name), last_component(replacement->target_path));
  return replacement;
}

long RealDisk::write(int handle, const void* buffer, std::size_t count) { return dos::write(handle, buffer, count); }

bool RealDisk::finish_replace(Replacement& replacement) {
  settle();
  return fs_.finish_replace(replacement);
}

void RealDisk::abandon_replace(Replacement& replacement) {
  settle();
  fs_.abandon_replace(replacement);
}

}  // namespace dos
