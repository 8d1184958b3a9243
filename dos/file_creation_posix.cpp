// Creating and replacing files on a POSIX system: a file is created under
// the name as typed, unless an entry of that name in another case is there
// to be replaced; a replacement is written beside the file it replaces and
// put in its place when complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "dos/file_system.h"
#include "dos/interrupts.h"
#include "dos/path_resolver_posix.h"

namespace dos {
namespace {

bool is_kept(const struct stat& st, const std::vector<FileId>& keep) {
  FileId id = id_of(st);
  for (const FileId& k : keep)
    if (k == id) return true;
  return false;
}

// Where a file named `name` is created: the directory it names and the
// entry in it that the name answers to (any kind), or the name as typed.
struct CreateTarget {
  std::string dir;
  std::string path;
};

std::optional<CreateTarget> create_target(PathResolver& resolver, std::string_view name) {
  if (name.empty() || is_separator(name.back())) return std::nullopt;
  auto parent = resolver.parent_of(name);
  if (!parent) return std::nullopt;
  CreateTarget target{parent->dir, join(parent->dir, parent->last)};
  struct stat st;
  if (stat(target.path.c_str(), &st) == 0) return target;  // the exact spelling
  // Another case of the name: a file, a device or a pipe first; a directory
  // of the name makes the create fail, as on DOS.
  if (auto variant = resolver.find_in(parent->dir, parent->last, Want::not_directory)) {
    target.path = std::move(variant->path);
  } else if (auto directory = resolver.find_in(parent->dir, parent->last, Want::directory)) {
    target.path = std::move(directory->path);
  }
  return target;
}

// Follows the symbolic links at `path` to the name of the file they lead to
// (which need not exist).
std::optional<std::string> follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty() || target[0] != '/') {
      std::size_t slash = path.rfind('/');
      target = slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  errno = ELOOP;
  return std::nullopt;
}

// The permission bits a new file gets.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes a fresh file beside `target` to be written in its place.
int make_temporary(const std::string& target, std::string* temp_path) {
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = target.substr(dir.size()).substr(0, 200);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937 random(device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = dir + "." + base + "~";
    for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) {
      if (fd >= 0) *temp_path = std::move(path);
      return fd;
    }
  }
  return -1;
}

}  // namespace

std::optional<CreatedFile> FileSystem::create(std::string_view name, const std::vector<FileId>& keep) {
  auto target = create_target(*resolver_, name);
  if (!target) {
    errno = ENOENT;
    return std::nullopt;
  }
  // Opened without emptying it, so that a file that must be kept is never cut short.
  int fd = ::open(target->path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || is_kept(st, keep)) {
    ::close(fd);
    errno = EEXIST;
    return std::nullopt;
  }
  CreatedFile created{fd, target->path, S_ISREG(st.st_mode), st.st_nlink > 1};
  if (created.regular) {
    remove_unless_finished(created.path);
    if (st.st_size > 0 && ftruncate(fd, 0) != 0) {
      int error = errno;
      ::close(fd);
      finished(created.path);
      errno = error;
      return std::nullopt;
    }
  }
  // The directory has the file now, if it did not before.
  resolver_->added(target->dir, std::string_view(created.path).substr(created.path.rfind('/') + 1),
                   kind_of(st.st_mode));
  return created;
}

std::optional<Replacement> FileSystem::begin_replace(std::string_view name, const std::vector<FileId>& keep) {
  auto target = create_target(*resolver_, name);
  if (!target) {
    errno = ENOENT;
    return std::nullopt;
  }
  Replacement replacement;
  // Opening the file for writing, without changing it, tells whether it may
  // be written at all, and what it is.  The system follows the links itself,
  // also those that lead to no name, such as /dev/stdout to a pipe.
  int fd = ::open(target->path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || is_kept(st, keep)) {
      ::close(fd);
      errno = EEXIST;
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
      replacement.handle = fd;  // a device or a pipe: written as it is
      replacement.target_path = target->path;
      return replacement;
    }
    ::close(fd);
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  // A regular file, or none yet: the new one is made where the links lead.
  auto path = follow_links(target->path);
  if (!path) return std::nullopt;
  replacement.target_path = std::move(*path);
  replacement.handle = make_temporary(replacement.target_path, &replacement.temp_path);
  if (replacement.handle < 0) return std::nullopt;
  remove_unless_finished(replacement.temp_path);
  return replacement;
}

bool FileSystem::finish_replace(Replacement& replacement) {
  if (replacement.temp_path.empty()) return true;
  struct stat st;
  mode_t mode = stat(replacement.target_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
  bool done = chmod(replacement.temp_path.c_str(), mode) == 0 &&
              rename(replacement.temp_path.c_str(), replacement.target_path.c_str()) == 0;
  int error = errno;
  if (!done) ::unlink(replacement.temp_path.c_str());
  finished(replacement.temp_path);
  replacement.temp_path.clear();
  errno = error;
  return done;
}

void FileSystem::abandon_replace(Replacement& replacement) {
  if (replacement.temp_path.empty()) return;
  ::unlink(replacement.temp_path.c_str());
  finished(replacement.temp_path);
  replacement.temp_path.clear();
}

}  // namespace dos
