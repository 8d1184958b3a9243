// Making files on a POSIX system.  A name to be created is found as DOS
// finds it: an entry of that name in another case is taken, else the name
// as typed.  A new file is written without a name (O_TMPFILE) and given
// one only once it is complete and on the disk: it takes the old file's
// place in one rename, or, when there was none, appears in one link.  A
// program killed at any moment leaves the directory as it was, or holds
// the complete file (the only named moment of its own is between the link
// and the rename that replaces an old file).  Where the file system makes
// no file without a name, a named temporary file beside the target is the
// fallback: a killed program leaves that one behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// The signals that remove the unfinished files (interrupts.h), held back
// while a name is made and marked for removal: none comes in between.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// An open descriptor that a link names: an entry of a process's descriptor
// directory, /proc/PID/fd (or /proc/PID/task/TID/fd), whatever the way to
// it (/dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N).
struct DescriptorLink {
  int fd;
  bool ours;  // a descriptor of this process
};

std::optional<DescriptorLink> descriptor_link(const std::string& path) {
  std::string_view base = base_of(path);
  if (!all_digits(base)) return std::nullopt;
  char* real = realpath(on_disk(directory_of(path)), nullptr);
  if (!real) return std::nullopt;
  std::string_view dir = real;
  std::string_view pid;
  bool found = false;
  if (dir.substr(0, 6) == "/proc/" && dir.size() > 9 && dir.substr(dir.size() - 3) == "/fd") {
    std::string_view inner = dir.substr(6, dir.size() - 9);  // "PID" or "PID/task/TID"
    pid = inner.substr(0, inner.find('/'));
    std::string_view rest = inner.substr(pid.size());
    found = all_digits(pid) && (rest.empty() || (rest.substr(0, 6) == "/task/" && all_digits(rest.substr(6))));
  }
  std::optional<DescriptorLink> link;
  if (found) link = DescriptorLink{std::atoi(std::string(base).c_str()), std::atoi(std::string(pid).c_str()) == getpid()};
  std::free(real);
  return link;
}

bool leads_to_descriptor(const std::string& path) { return descriptor_link(path).has_value(); }

// Clears O_NONBLOCK, with which a pipe was opened so as not to wait for a
// reader: the writes wait for it as they always do.
void blocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The stream that `link` names, to be written in place: this process's
// own descriptor is shared (its offset and its O_APPEND with it); another
// process's is opened to append, so that nothing in it is written over.
int open_stream(const std::string& path, const DescriptorLink& link) {
  if (!link.ours) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) blocking(fd);
    return fd;
  }
  int flags = fcntl(link.fd, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_ACCMODE) == O_RDONLY) {  // an input: it cannot take the output
    errno = EBADF;
    return -1;
  }
  return fcntl(link.fd, F_DUPFD_CLOEXEC, 0);
}

// The permission bits a new file gets.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A name beside `target` that nothing is likely to have.
std::string temporary_name(const std::string& target, std::mt19937& random) {
  std::string dir = target.substr(0, target.rfind('/') + 1);  // (npos + 1 is 0)
  std::string name = dir + "." + target.substr(dir.size()).substr(0, 200) + "~";
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Makes a fresh file with a name beside `target`, marked for removal if
// the program ends before it is finished: the fallback where the file
// system makes no file without a name.
int make_temporary(const std::string& target, std::string* temp_path) {
  std::random_device device;
  std::mt19937 random(device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = temporary_name(target, random);
    SignalsHeld held;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      remove_unless_finished(path);
      *temp_path = std::move(path);
    }
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes a file without a name in the directory `dir`; -1 with errno
// EOPNOTSUPP where the file system makes none.
int make_unnamed(const std::string& dir) {
#ifdef O_TMPFILE
  int fd = ::open(on_disk(dir), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  // A system older than the flag takes it for a directory to open.
  if (fd < 0 && (errno == EISDIR || errno == EINVAL || errno == ENOTSUP)) errno = EOPNOTSUPP;
  return fd;
#else
  (void)dir;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Gives the file without a name open as `file` the name `path`; false,
// with errno (EEXIST when the name is taken).  The way through /proc needs
// no privilege; the other, the one place where /proc is missing, does.
bool link_unnamed(int file, const std::string& path) {
  std::string proc = "/proc/self/fd/" + std::to_string(file);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  int error = errno;
  if (error != ENOENT) return false;
  if (linkat(file, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  errno = error;
  return false;
}

// Gives the new file `file` what the file at `target` has: its permission
// bits, its owner and its group, as far as the user may set them (a
// set-user-ID or set-group-ID bit is dropped with an owner or group that
// could not be kept); a new file's bits when there is none.
bool take_on_the_old_file(int file, const std::string& target) {
  struct stat old, now;
  if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return fchmod(file, new_file_mode()) == 0;
  if (fstat(file, &now) != 0) return false;
  mode_t mode = old.st_mode & 07777;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(file, old.st_uid, old.st_gid) != 0) {
    // Not root: the owner stays the user's, and the group is kept where the
    // user belongs to it.
    if (now.st_uid != old.st_uid) mode &= ~S_ISUID;
    if (now.st_gid != old.st_gid && fchown(file, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~S_ISGID;
  }
  return fchmod(file, mode) == 0;
}

// Waits until the file's bytes are on the disk; a file system that cannot
// tell (EINVAL, ENOSYS) is taken at its word.
bool on_the_disk(int file) {
  if (fdatasync(file) == 0) return true;
  return errno == EINVAL || errno == ENOSYS;
}

// Puts the complete file without a name in place at `target`: linked
// there when the name is free, else linked beside it (marked for removal)
// and renamed over the old file.
bool put_unnamed_in_place(int file, const std::string& target) {
  SignalsHeld held;
  if (link_unnamed(file, target)) return true;
  if (errno != EEXIST) return false;
  std::random_device device;
  std::mt19937 random(device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = temporary_name(target, random);
    if (!link_unnamed(file, path)) {
      if (errno == EEXIST) continue;
      return false;
    }
    remove_unless_finished(path);
    bool done = rename(path.c_str(), target.c_str()) == 0;
    int error = errno;
    if (!done) ::unlink(path.c_str());
    mark_finished(path);
    errno = error;
    return done;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

std::optional<Replacement> FileSystem::begin_replace(std::string_view name, const std::vector<FileId>& keep) {
  auto target = create_target(*resolver_, name);
  if (!target) {
    errno = ENOENT;
    return std::nullopt;
  }
  Replacement replacement;
  // The links are followed one by one: a link to a descriptor is written
  // through, and reopening it would lose its offset and its O_APPEND.
  auto end = follow_links(target->path, leads_to_descriptor);
  if (!end) return std::nullopt;
  replacement.target_path = std::move(*end);
  int fd = -1;
  auto link = descriptor_link(replacement.target_path);
  if (link) {
    fd = open_stream(replacement.target_path, *link);
    if (fd < 0) return std::nullopt;
  } else {
    // Opening the file for writing, without changing it, tells whether it
    // may be written at all, and what it is; a pipe without a reader is
    // not waited for.
    fd = ::open(replacement.target_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return std::nullopt;
  }
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || is_kept(st, keep)) {
      ::close(fd);
      errno = EEXIST;
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) || link) {
      if (!link) blocking(fd);  // (a stream's own flags are left as they are)
      replacement.handle = fd;  // a stream, a device or a pipe: written in place
      return replacement;
    }
    ::close(fd);
  }
  // A regular file, or none yet: the new one is made where the links lead.
  std::string dir = directory_of(replacement.target_path);
  replacement.new_file = make_unnamed(dir);
  if (replacement.new_file < 0 && errno == EOPNOTSUPP)
    replacement.new_file = make_temporary(replacement.target_path, &replacement.temp_path);
  if (replacement.new_file < 0) return std::nullopt;
  replacement.handle = fcntl(replacement.new_file, F_DUPFD_CLOEXEC, 0);
  if (replacement.handle < 0) {
    int error = errno;
    abandon_replace(replacement);
    errno = error;
    return std::nullopt;
  }
  resolver_->being_made(dir, base_of(replacement.target_path), replacement.new_file);
  return replacement;
}

bool FileSystem::finish_replace(Replacement& replacement) {
  if (replacement.new_file < 0) return true;  // written in place
  int file = replacement.new_file;
  // On the disk before it has the name: after a power cut the name leads
  // to the old file or to the whole new one.
  bool done = take_on_the_old_file(file, replacement.target_path) && on_the_disk(file);
  if (done && replacement.temp_path.empty()) {
    done = put_unnamed_in_place(file, replacement.target_path);
  } else if (done) {
    done = rename(replacement.temp_path.c_str(), replacement.target_path.c_str()) == 0;
    if (done) {
      mark_finished(replacement.temp_path);
      replacement.temp_path.clear();
    }
  }
  // The file system lets the new file go: in place, or given up.
  int error = errno;
  abandon_replace(replacement);
  errno = error;
  return done;
}

void FileSystem::abandon_replace(Replacement& replacement) {
  if (replacement.new_file < 0) return;
  resolver_->no_longer_made(replacement.new_file);
  ::close(replacement.new_file);
  replacement.new_file = -1;
  if (!replacement.temp_path.empty()) discard(replacement.temp_path);
  replacement.temp_path.clear();
}

}  // namespace dos
