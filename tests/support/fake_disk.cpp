/*
 * Keeps a small file system in memory, so that code which looks up, reads and replaces files can
 * be tested without a real disk. Names are turned into one form of key, and the entries under
 * those keys hold bytes, stamps and identities. Opening a file gives a handle with its own view of
 * the entry, while a replacement gathers its bytes apart and reaches the entries only when it is
 * finished. Failures are reported as a system call would report them, through errno and a -1,
 * false or empty result, and tests can provoke some of them.
 */
#include "tests/support/fake_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/names.h"
#include "text/ascii.h"

namespace testing_support {

const dos::FileTime FakeDisk::kNoon{dos::pack_clock(12, 0, 0), dos::pack_date(2020, 1, 1)};

// Two names are the same file when their keys are equal: `\sub\.\a.txt` becomes `\SUB\A.TXT`.
// Empty and `.` parts vanish, so `.` alone gives an empty key, but `..` is kept as an ordinary
// part.
std::string FakeDisk::key_of(std::string_view name) {
  std::string key;
  if (!name.empty() && dos::is_separator(name.front())) key.push_back('\\');
  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !dos::is_separator(name[end])) ++end;
    std::string_view part = name.substr(0, end);
    // The last part has no separator after it, so end + 1 would run past the name; remove_prefix
    // must not be given more than is left.
    name.remove_prefix(std::min(name.size(), end + 1));
    if (part.empty() || part == ".") continue;
    if (!key.empty() && key.back() != '\\') key += '\\';
    key += text::upper_cased(part);
  }
  return key;
}

// `A\B` gives `A`, `\A` gives the root `\`, and a bare `A` gives the empty key.
std::string FakeDisk::parent_of(const std::string& key) {
  std::size_t cut = key.rfind('\\');
  return cut == std::string::npos ? "" : key.substr(0, cut == 0 ? 1 : cut);
}

void FakeDisk::add_directory(std::string_view name) {
  for (std::string key = key_of(name); !key.empty() && key != "\\"; key = parent_of(key)) {
    Entry& entry = entries_[key];
    // Directories are made from the deepest upwards, so one that exists already ends the climb. A
    // file in the way is turned into a directory.
    if (entry.directory) return;
    entry = Entry{};
    entry.directory = true;
    entry.inode = next_inode_++;
  }
}

// An entry already there is replaced whole: it gets a new inode and loses its failure settings and
// version. Handles opened earlier still share the old bytes.
void FakeDisk::add(std::string_view name, std::string bytes, dos::FileTime stamp) {
  std::string key = key_of(name);
  std::string parent = parent_of(key);
  if (!parent.empty() && parent != "\\") add_directory(parent);
  Entry& entry = entries_[key];
  entry = Entry{};
  entry.bytes = std::make_shared<const std::string>(std::move(bytes));
  entry.stamp = stamp;
  entry.inode = next_inode_++;
}

// Null for a directory as well as for a missing name, so the setters that use it quietly do
// nothing for either.
FakeDisk::Entry* FakeDisk::file(std::string_view name) {
  auto found = entries_.find(key_of(name));
  return found == entries_.end() || found->second.directory ? nullptr : &found->second;
}

void FakeDisk::set_stamp(std::string_view name, dos::FileTime stamp) {
  if (Entry* entry = file(name)) entry->stamp = stamp;
}

void FakeDisk::remove(std::string_view name) {
  if (file(name)) entries_.erase(key_of(name));
}

// The offset is copied into a handle when it is opened, so handles open already are not affected.
// A negative offset means no failure.
void FakeDisk::fail_reads(std::string_view name, std::int64_t offset) {
  if (Entry* entry = file(name)) entry->fail_from = offset;
}

void FakeDisk::refuse_opening(std::string_view name) {
  if (Entry* entry = file(name)) entry->unopenable = true;
}

std::optional<std::string> FakeDisk::contents(std::string_view name) const {
  auto found = entries_.find(key_of(name));
  if (found == entries_.end() || found->second.directory) return std::nullopt;
  return *found->second.bytes;
}

void FakeDisk::prefetch(const char* name) { prefetched.emplace_back(name); }

std::optional<dos::FileTime> FakeDisk::stamp_of(std::string_view name) {
  stamps_asked.emplace_back(name);
  std::string key = key_of(name);
  for (const auto& [handle, making] : making_)
    if (making.key == key) return now;  // a file being made answers for its name
  if (Entry* entry = file(name)) return entry->stamp;
  return std::nullopt;
}

// The handle keeps the entry's bytes, inode and version as they are now, whatever later happens to
// the name.
int FakeDisk::open_entry(const std::string& key, const Entry& entry) {
  if (entry.unopenable) {
    errno = EMFILE;
    return -1;
  }
  int handle = next_handle_++;
  open_[handle] = Open{key, entry.bytes, entry.inode, entry.version, entry.fail_from, 0};
  return handle;
}

int FakeDisk::open_read(std::string_view name) {
  std::string key = key_of(name);
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    errno = ENOENT;
    return -1;
  }
  if (found->second.directory) {
    errno = EISDIR;
    return -1;
  }
  return open_entry(key, found->second);
}

// Unlike open_read, a directory gives ENOENT here, as a missing name does.
int FakeDisk::open_regular(std::string_view name) {
  Entry* entry = file(name);
  if (!entry) {
    errno = ENOENT;
    return -1;
  }
  return open_entry(key_of(name), *entry);
}

// Bytes before the failing offset are still delivered: with 12 bytes, a failure from 10 and the
// position at 8, a read of 8 returns 2, and the next fails with EIO.
long FakeDisk::read(int handle, void* buffer, std::size_t count) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    errno = EBADF;
    return -1;
  }
  Open& file = found->second;
  std::int64_t end = static_cast<std::int64_t>(file.bytes->size());
  if (file.fail_from >= 0) {
    if (file.position >= file.fail_from) {
      errno = EIO;
      return -1;
    }
    end = std::min(end, file.fail_from);
  }
  // A seek may have gone past the end, which makes the difference negative; that reads as end of
  // file, 0.
  std::int64_t n = std::max<std::int64_t>(0, std::min(static_cast<std::int64_t>(count), end - file.position));
  if (n > 0) std::memcpy(buffer, file.bytes->data() + file.position, static_cast<std::size_t>(n));
  file.position += n;
  return static_cast<long>(n);
}

bool FakeDisk::seek(int handle, std::int64_t offset) {
  auto found = open_.find(handle);
  if (found == open_.end() || offset < 0) {
    errno = found == open_.end() ? EBADF : EINVAL;
    return false;
  }
  found->second.position = offset;
  return true;
}

std::int64_t FakeDisk::file_size(int handle) {
  auto found = open_.find(handle);
  return found == open_.end() ? -1 : static_cast<std::int64_t>(found->second.bytes->size());
}

std::optional<dos::FileId> FakeDisk::file_id(int handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) return std::nullopt;
  return dos::FileId{0, found->second.inode};
}

std::optional<dos::FileVersion> FakeDisk::file_version(int handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) return std::nullopt;
  const Open& file = found->second;
  auto version = static_cast<std::int64_t>(file.version);
  return dos::FileVersion{dos::FileId{0, file.inode}, static_cast<std::int64_t>(file.bytes->size()), version, version};
}

// Closing a replacement's handle leaves its bytes waiting, since finish_replace still needs them.
bool FakeDisk::close(int handle) {
  if (open_.erase(handle) == 1 || making_.count(handle) == 1) return true;
  errno = EBADF;
  return false;
}

std::optional<dos::Replacement> FakeDisk::begin_replace(std::string_view name, const std::vector<dos::FileId>& keep) {
  std::string key = key_of(name);
  // A key that is not empty comes from a name that is not empty, so the test of the key must come
  // before name.back().
  if (key.empty() || dos::is_separator(name.back())) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::string parent = parent_of(key);
  auto directory = entries_.find(parent);
  if (!parent.empty() && parent != "\\" && (directory == entries_.end() || !directory->second.directory)) {
    errno = ENOENT;
    return std::nullopt;
  }
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    if (found->second.directory) {
      errno = EISDIR;
      return std::nullopt;
    }
    if (std::find(keep.begin(), keep.end(), dos::FileId{0, found->second.inode}) != keep.end()) {
      errno = EEXIST;
      return std::nullopt;
    }
  }
  // Both kinds of handle are numbered by one counter, so a number cannot stand for a reader and a
  // replacement at once.
  int handle = next_handle_++;
  making_[handle] = Making{key, ""};
  dos::Replacement replacement;
  replacement.handle = handle;
  replacement.target_path = std::string(name);
  return replacement;
}

long FakeDisk::write(int handle, const void* buffer, std::size_t count) {
  auto found = making_.find(handle);
  if (found == making_.end()) {
    errno = EBADF;
    return -1;
  }
  std::string& bytes = found->second.bytes;
  std::size_t taken = count;
  // A negative room is no limit. With room for 5, a write of 8 takes 5, and the next one fails
  // with ENOSPC.
  if (room >= 0) taken = std::min<std::size_t>(count, static_cast<std::size_t>(room));
  if (room >= 0) room -= static_cast<std::int64_t>(taken);
  if (taken == 0 && count > 0) {
    errno = ENOSPC;
    return -1;
  }
  bytes.append(static_cast<const char*>(buffer), taken);
  return static_cast<long>(taken);
}

bool FakeDisk::finish_replace(dos::Replacement& replacement) {
  auto found = making_.find(replacement.handle);
  if (found == making_.end()) {
    errno = EBADF;
    return false;
  }
  Entry& entry = entries_[found->second.key];
  // Read before the entry is reset, or the count would start again with each replacement.
  std::uint64_t version = entry.version + 1;
  entry = Entry{};
  entry.bytes = std::make_shared<const std::string>(std::move(found->second.bytes));
  entry.stamp = now;
  entry.inode = next_inode_++;
  entry.version = version;
  making_.erase(found);
  return true;
}

// The entry under the target name stays as it was; the room its writes used is not given back.
void FakeDisk::abandon_replace(dos::Replacement& replacement) { making_.erase(replacement.handle); }

}  // namespace testing_support
