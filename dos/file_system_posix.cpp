// The file system on a POSIX system, where names are case-sensitive: every
// name is resolved component by component as DOS would resolve it (the
// resolver, path_resolver_posix), and the lookups of the directory search
// are answered from what it found (a file being made answering for the
// name it will take).  Making files is in file_creation_posix.cpp; asking
// ahead on threads in stamp_fetcher.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_time.h"
#include "dos/file_system.h"
#include "dos/path_resolver_posix.h"

namespace dos {
namespace {

// The time stamp of what stat said, when it is a regular file.
std::optional<FileTime> stamp_from(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  FileTime stamp;
  pack_time(st.st_mtime, &stamp.time, &stamp.date);
  return stamp;
}

// The answer fetched ahead for what stat said.
Fetched fetched_from(const struct stat& st) { return Fetched{true, stamp_from(st)}; }

}  // namespace

FileSystem::FileSystem(bool keep_listings) : resolver_(std::make_unique<PathResolver>(keep_listings)) {}

FileSystem::~FileSystem() = default;

std::optional<std::string> FileSystem::resolve(std::string_view name, Want want) {
  auto found = resolver_->find(name, want);
  if (!found) return std::nullopt;
  return std::move(found->path);
}

std::optional<FileTime> FileSystem::stamp_of(std::string_view name) {
  auto found = resolver_->find(name, Want::regular_file);
  if (!found) return std::nullopt;
  if (found->have_stat) return stamp_from(found->st);
  struct stat st;
  if (!resolver_->stat_entry(found->path, &st)) return std::nullopt;
  return stamp_from(st);
}

bool FileSystem::fetches_ahead() const { return true; }

FetchPlan FileSystem::plan_fetch(std::string_view name) {
  FetchPlan plan;
  auto parent = resolver_->parent_of(name);
  if (!parent) {
    plan.answer.known = true;  // no such directory, and so no such file
    return plan;
  }
  if (parent->met_link) return plan;  // left to be asked when wanted, without asking now
  bool met_link = false;
  auto found = resolver_->find_in_parent(*parent, Want::regular_file, &met_link);
  if (met_link || (found && found->through_link)) return plan;  // left to be asked when wanted
  if (!found) {
    plan.answer.known = true;
  } else if (found->have_stat) {
    plan.answer = fetched_from(found->st);
  } else if (resolver_->making()) {
    // A file being made answers for its entry: only the resolver knows.
    struct stat st;
    plan.answer = resolver_->stat_entry(found->path, &st) ? fetched_from(st) : Fetched{true, {}};
  } else if (found->entry && found->path == found->entry) {
    plan.entry = found->entry;  // not copied: most names of a run lie in the current directory
  } else {
    plan.path = std::move(found->path);  // (never empty: the current directory is no regular file)
  }
  return plan;
}

Fetched FileSystem::stat_fetched(const char* path) {
  struct stat st;
  return stat(*path ? path : ".", &st) == 0 ? fetched_from(st) : Fetched{true, {}};
}

Fetched FileSystem::fetch(std::string_view name) {
  FetchPlan plan = plan_fetch(name);
  if (plan.entry) return stat_fetched(plan.entry);
  if (!plan.path.empty()) return stat_fetched(plan.path.c_str());
  return plan.answer;
}

int FileSystem::open_read(std::string_view name) {
  auto found = resolver_->find(name, Want::not_directory);
  if (!found) {
    errno = resolver_->find(name, Want::directory) ? EISDIR : ENOENT;
    return -1;
  }
  int fd = ::open(on_disk(found->path), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // replaced meanwhile
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

int FileSystem::open_regular(std::string_view name) {
  auto found = resolver_->find(name, Want::regular_file);
  if (!found) {
    errno = ENOENT;
    return -1;
  }
  // Opened without waiting: a pipe put in the file's place meanwhile must
  // not hold the program up.
  int fd = ::open(on_disk(found->path), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<FileId> FileSystem::file_id(std::string_view name) {
  auto found = resolver_->find(name, Want::anything);
  if (!found) return std::nullopt;
  struct stat st;
  if (stat(on_disk(found->path), &st) != 0) return std::nullopt;
  return id_of(st);
}

bool FileSystem::remove_file(std::string_view name) {
  auto path = resolve(name, Want::regular_file);
  if (!path) {
    errno = ENOENT;
    return false;
  }
  return ::unlink(path->c_str()) == 0;
}

void FileSystem::forget_directories() { resolver_->forget(); }

std::optional<FileId> file_id(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return std::nullopt;
  return id_of(st);
}

std::optional<FileVersion> file_version(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return std::nullopt;
  auto nanoseconds = [](const struct timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  return FileVersion{id_of(st), static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

}  // namespace dos
