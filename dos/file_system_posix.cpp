// The file system on a POSIX system, where names are case-sensitive: every
// name is resolved component by component as DOS would resolve it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "dos/dos_time.h"
#include "dos/file_system.h"
#include "dos/interrupts.h"
#include "text/ascii.h"
#include "text/name_hash.h"

namespace dos {
namespace {

// The kind of a directory entry, as far as the listing tells it.
enum class Kind : unsigned char { unknown, regular, directory, other };

Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return Kind::regular;
  if (S_ISDIR(mode)) return Kind::directory;
  return Kind::other;
}

bool kind_fits(Kind kind, Want want) { return fits(want, kind == Kind::directory, kind == Kind::regular); }

// One directory's entries.  Entries whose names are equal regardless of case
// form a group; an open-addressing table finds a group by its folded name.
class Listing {
 public:
  // Reads the directory at `path` ("" for the current one); false when it
  // cannot be read.
  bool read(const std::string& path) {
    DIR* d = opendir(path.empty() ? "." : path.c_str());
    if (!d) return false;
    // A directory takes some thirty bytes for each entry: room is made for
    // them all at once, rather than as the table fills.
    struct stat st;
    if (fstat(dirfd(d), &st) == 0 && st.st_size > 0) reserve(static_cast<std::size_t>(st.st_size / 32));
    while (dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      add(n, kind_of_entry(e));
    }
    closedir(d);
    return true;
  }

  // Adds an entry (a file made in the directory since it was read).
  void add(std::string_view name, Kind kind) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    std::uint32_t hash = text::hash_folded(name);
    auto index = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()),
                             hash, kNone, kind});
    names_.append(name);
    names_.push_back('\0');
    place(index);
  }

  // Offers the entries that equal `name` regardless of case to `take`
  // (their NUL-terminated name and kind): the exact spelling first when it
  // is there, then the others in byte order, until `take` accepts one.
  // Whether one was accepted.
  template <class Take>
  bool search(std::string_view name, Take take) const {
    if (slots_.empty()) return false;
    std::uint32_t hash = text::hash_folded(name);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.head == kNone) return false;
      if (slot.hash != hash) continue;
      const Entry& e = entries_[slot.head];
      if (!text::equal_folded(name_of(e), name)) continue;
      std::uint32_t head = slot.head;
      // Nearly every group is one entry; a few differ in case only.
      if (e.next == kNone) return take(names_.data() + e.offset, e.kind);
      std::vector<const Entry*> group;
      for (std::uint32_t k = head; k != kNone; k = entries_[k].next) group.push_back(&entries_[k]);
      if (group.size() > 1) {
        std::sort(group.begin(), group.end(), [&](const Entry* a, const Entry* b) {
          bool a_exact = name_of(*a) == name, b_exact = name_of(*b) == name;
          if (a_exact != b_exact) return a_exact;
          return name_of(*a) < name_of(*b);
        });
      }
      for (const Entry* entry : group)
        if (take(names_.data() + entry->offset, entry->kind)) return true;
      return false;
    }
  }

  // Whether an entry of exactly this name is there.
  bool has(std::string_view name) const {
    bool found = false;
    search(name, [&](const char* entry, Kind) { return found = name == entry; });
    return found;
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Entry {
    std::uint32_t offset;  // of the name in names_
    std::uint32_t length;
    std::uint32_t hash;    // of the folded name
    std::uint32_t next;    // the next entry of the same group, or kNone
    Kind kind;
  };

  static Kind kind_of_entry(const dirent* e) {
#ifdef DT_REG
    switch (e->d_type) {
      case DT_REG: return Kind::regular;
      case DT_DIR: return Kind::directory;
      case DT_LNK: case DT_UNKNOWN: return Kind::unknown;  // a link's target decides
      default: return Kind::other;
    }
#else
    (void)e;
    return Kind::unknown;
#endif
  }

  std::string_view name_of(const Entry& e) const { return std::string_view(names_).substr(e.offset, e.length); }

  // Puts entry `index` into its group, or makes it the head of a new one.
  void place(std::uint32_t index) {
    Entry& e = entries_[index];
    for (std::size_t i = e.hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.head == kNone) {
        slot = Slot{e.hash, index};
        return;
      }
      if (slot.hash != e.hash) continue;
      Entry& h = entries_[slot.head];
      if (text::equal_folded(name_of(h), name_of(e))) {
        e.next = h.next;
        h.next = index;
        return;
      }
    }
  }

  void grow() { reserve(slots_.empty() ? 32 : slots_.size()); }

  // Makes room for about `count` entries.
  void reserve(std::size_t count) {
    count = std::min<std::size_t>(count, std::size_t{1} << 22);
    std::size_t size = 64;
    while (size < 2 * count) size *= 2;  // at most half full
    if (size <= slots_.size()) return;
    entries_.reserve(count);
    slots_.assign(size, Slot{0, kNone});
    for (Entry& e : entries_) e.next = kNone;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) place(i);
  }

  std::string names_;            // every name, each followed by a NUL
  std::vector<Entry> entries_;   // in the order the directory gave them
  // A group's head and its folded hash, so that a probe looks at no entry
  // whose hash differs.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t head;  // kNone for a free slot
  };
  std::vector<Slot> slots_;  // the size is a power of two
};

std::string join(const std::string& dir, std::string_view comp) {
  if (dir.empty()) return std::string(comp);
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += comp;
  return path;
}

const char* on_disk(const std::string& path) { return path.empty() ? "." : path.c_str(); }

// The kind of the entry at `path`, following links; *st receives what stat said.
std::optional<Kind> stat_kind(const std::string& path, struct stat* st) {
  if (stat(on_disk(path), st) != 0) return std::nullopt;
  return kind_of(st->st_mode);
}

// Splits a name into its components; `absolute` tells whether it began at
// the root.  Empty components (doubled separators) are dropped.
std::vector<std::string_view> components(std::string_view name, bool* absolute) {
  std::vector<std::string_view> parts;
  *absolute = !name.empty() && is_separator(name.front());
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || is_separator(name[i])) {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool usable(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

FileId id_of(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool is_kept(const struct stat& st, const std::vector<FileId>& keep) {
  FileId id = id_of(st);
  for (const FileId& k : keep)
    if (k == id) return true;
  return false;
}

// An entry found for a name: where it is, and what stat said of it if stat
// was asked on the way.
struct Found {
  std::string path;
  bool have_stat = false;
  struct stat st;
  const char* entry = nullptr;  // the entry's name in its directory's kept listing, when it came from one
  bool through_link = false;    // the entry is (or may be) a symbolic link: stat followed it
};

}  // namespace

// The listings read so far, by the path of their directory.
struct ListingCache {
  std::unordered_map<std::string, std::unique_ptr<Listing>> by_path;
  // The directory asked for last, and its listing: most names of a run lie
  // in one directory.
  std::string last_path;
  Listing* last = nullptr;
  bool have_last = false;

  // The listing of `dir`, read now if it has not been; null when it cannot be read.
  Listing* get(const std::string& dir) {
    if (have_last && dir == last_path) return last;
    auto found = by_path.find(dir);
    if (found == by_path.end()) {
      auto listing = std::make_unique<Listing>();
      if (!listing->read(dir)) listing.reset();
      found = by_path.emplace(dir, std::move(listing)).first;
    }
    last_path = dir;
    last = found->second.get();
    have_last = true;
    return last;
  }

  // Whether the listing of `dir` has been read (or found unreadable).
  bool has(const std::string& dir) const { return (have_last && dir == last_path) || by_path.count(dir) > 0; }

  // What stat and lstat say of a path that ends in "." or "..", entries that
  // no listing holds: asked once, as a directory is read once.
  struct DotEntry {
    bool there = false;  // stat found it; `st` is what it said
    struct stat st {};
    bool lstat_failed = false;
    bool is_link = false;  // lstat found a symbolic link
  };
  std::unordered_map<std::string, DotEntry> dots;

  const DotEntry& dot(const std::string& path) {
    auto [at, added] = dots.try_emplace(path);
    DotEntry& entry = at->second;
    if (added) {
      entry.there = stat(on_disk(path), &entry.st) == 0;
      struct stat link;
      entry.lstat_failed = lstat(on_disk(path), &link) != 0;
      entry.is_link = !entry.lstat_failed && S_ISLNK(link.st_mode);
    }
    return entry;
  }

  void clear() {
    dots.clear();
    by_path.clear();
    have_last = false;
    last = nullptr;
  }
};

namespace {

// Finds `comp` inside the resolved directory `dir`: the exact spelling if it
// has the wanted kind, else the first case variant in byte order that has.
// With `listings`, the directory is read once for all lookups; without, the
// exact spelling is tried before the directory is read.
std::optional<Found> find_in(ListingCache* listings, const std::string& dir, std::string_view comp, Want want,
                            bool* met_link = nullptr) {
  Found found;
  // The exact spelling is asked for first, unless the directory's listing is
  // at hand: then the listing answers for every spelling at once.
  bool tried_exact = comp == "." || comp == ".." || !listings || !listings->has(dir);
  if (tried_exact) {
    found.path = join(dir, comp);
    if (listings && (comp == "." || comp == "..")) {
      const ListingCache::DotEntry& entry = listings->dot(found.path);
      if (entry.there && kind_fits(kind_of(entry.st.st_mode), want)) {
        found.st = entry.st;
        found.have_stat = true;
        found.through_link = entry.lstat_failed || entry.is_link;
        return found;
      }
      if (met_link && entry.is_link) *met_link = true;
      return std::nullopt;
    }
    if (auto kind = stat_kind(found.path, &found.st); kind && kind_fits(*kind, want)) {
      found.have_stat = true;
      struct stat link;
      found.through_link = lstat(on_disk(found.path), &link) != 0 || S_ISLNK(link.st_mode);
      return found;
    }
    struct stat link;
    if (met_link && lstat(on_disk(found.path), &link) == 0 && S_ISLNK(link.st_mode)) *met_link = true;
    if (comp == "." || comp == "..") return std::nullopt;
  }
  ListingCache once;
  ListingCache* from = listings ? listings : &once;
  const Listing* listing = from->get(dir);
  if (!listing) {
    if (tried_exact) return std::nullopt;
    found.path = join(dir, comp);
    auto kind = stat_kind(found.path, &found.st);
    if (!kind || !kind_fits(*kind, want)) return std::nullopt;
    found.have_stat = true;
    return found;
  }
  bool taken = listing->search(comp, [&](const char* name, Kind kind) {
    if (tried_exact && comp == name) return false;  // asked for above
    found.path = join(dir, name);
    found.have_stat = false;
    found.entry = from == listings ? name : nullptr;  // a listing read for this lookup alone goes with it
    found.through_link = kind == Kind::unknown;
    if (kind == Kind::unknown && met_link) *met_link = true;
    if (kind == Kind::unknown) {
      auto k = stat_kind(found.path, &found.st);
      if (!k) return false;
      kind = *k;
      found.have_stat = true;
    }
    return kind_fits(kind, want);
  });
  if (!taken) return std::nullopt;
  return found;
}

// Resolves every component of `parts` but the last as a directory.
std::optional<std::string> resolve_directories(ListingCache* listings,
                                               const std::vector<std::string_view>& parts, bool absolute) {
  std::string current = absolute ? "/" : "";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto next = find_in(listings, current, parts[i], Want::directory);
    if (!next) return std::nullopt;
    current = std::move(next->path);
  }
  return current;
}

// `met_link`, when given, is set when a symbolic link (or an entry of a
// kind the listing does not tell) was met on the way, found or not.
std::optional<Found> resolve_found(ListingCache* listings, std::string_view name, Want want, bool* met_link = nullptr) {
  if (!usable(name)) return std::nullopt;
  bool absolute = is_separator(name.front());
  std::string current = absolute ? "/" : "";
  std::size_t at = 0;
  auto skip_separators = [&] {
    while (at < name.size() && is_separator(name[at])) ++at;
  };
  skip_separators();
  if (at == name.size()) {
    // The root itself.
    if (!absolute || !(want == Want::anything || want == Want::directory)) return std::nullopt;
    return Found{"/", false, {}};
  }
  for (;;) {
    std::size_t start = at;
    while (at < name.size() && !is_separator(name[at])) ++at;
    std::string_view comp = name.substr(start, at - start);
    skip_separators();
    if (at == name.size()) return find_in(listings, current, comp, want, met_link);
    // "." inside a name stays in the directory reached so far: asking for it
    // would cost a stat, and a listing of its own for every spelling.
    if (comp == ".") continue;
    auto next = find_in(listings, current, comp, Want::directory, met_link);
    if (!next) return std::nullopt;
    current = std::move(next->path);
  }
}

// The time stamp of what stat said, when it is a regular file.
std::optional<DosStamp> stamp_from(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  DosStamp stamp;
  pack_time(st.st_mtime, &stamp.time, &stamp.date);
  return stamp;
}

// The time stamp of the regular file at `path`.
std::optional<DosStamp> stamp_at(const char* path) {
  struct stat st;
  if (stat(*path ? path : ".", &st) != 0) return std::nullopt;
  return stamp_from(st);
}

// The answer fetched ahead for what stat said.
Fetched fetched_from(const struct stat& st) { return Fetched{true, stamp_from(st)}; }

std::optional<DosStamp> stamp_of(const Found& found) {
  return found.have_stat ? stamp_from(found.st) : stamp_at(found.path.c_str());
}

// Where a file named `name` is created: the directory it names and the
// entry in it that the name answers to (any kind), or the name as typed.
struct CreateTarget {
  std::string dir;
  std::string path;
};

std::optional<CreateTarget> create_target(ListingCache* listings, std::string_view name) {
  if (!usable(name) || is_separator(name.back())) return std::nullopt;
  bool absolute = false;
  auto parts = components(name, &absolute);
  auto dir = resolve_directories(listings, parts, absolute);
  if (!dir) return std::nullopt;
  std::string_view last = parts.back();
  CreateTarget target{*dir, join(*dir, last)};
  struct stat st;
  if (stat(target.path.c_str(), &st) == 0) return target;  // the exact spelling
  // Another case of the name: a file, a device or a pipe first; a directory
  // of the name makes the create fail, as on DOS.
  if (auto variant = find_in(listings, *dir, last, Want::not_directory)) {
    target.path = std::move(variant->path);
  } else if (auto directory = find_in(listings, *dir, last, Want::directory)) {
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

FileSystem::FileSystem(bool keep_listings) {
  if (keep_listings) listings_ = std::make_unique<ListingCache>();
}

FileSystem::~FileSystem() = default;

std::optional<std::string> FileSystem::resolve(std::string_view name, Want want) {
  auto found = resolve_found(listings_.get(), name, want);
  if (!found) return std::nullopt;
  return std::move(found->path);
}

std::optional<DosStamp> FileSystem::find_first(std::string_view name) {
  auto found = resolve_found(listings_.get(), name, Want::regular_file);
  if (!found) return std::nullopt;
  return stamp_of(*found);
}

Fetched FileSystem::fetch(std::string_view name) {
  bool met_link = false;
  auto found = resolve_found(listings_.get(), name, Want::regular_file, &met_link);
  if (met_link || (found && found->through_link)) return {};  // left to be asked when wanted
  if (!found) return Fetched{true, {}};
  struct stat st;
  if (found->have_stat) return fetched_from(found->st);
  return stat(on_disk(found->path), &st) == 0 ? fetched_from(st) : Fetched{true, {}};
}

std::vector<Fetched> FileSystem::find_all(const std::vector<std::string_view>& names, int threads) {
  std::vector<Fetched> answers(names.size());
  // The names are resolved here, reading every directory they need; what is
  // left for the threads is asking for the time stamps of the files found.
  // A path that is the name of an entry in a listing is not copied.
  std::vector<const char*> pending(names.size(), nullptr);
  std::deque<std::string> paths;
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool met_link = false;
    auto found = resolve_found(listings_.get(), names[i], Want::regular_file, &met_link);
    if (met_link || (found && found->through_link)) {
      // Left to be asked when wanted.
    } else if (!found) {
      answers[i].known = true;
    } else if (found->have_stat) {
      answers[i] = fetched_from(found->st);
    } else if (found->entry && found->path == found->entry) {
      pending[i] = found->entry;
    } else {
      paths.push_back(std::move(found->path));
      pending[i] = paths.back().c_str();
    }
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    constexpr std::size_t kChunk = 64;
    for (;;) {
      std::size_t start = next.fetch_add(kChunk);
      if (start >= names.size()) return;
      std::size_t end = std::min(names.size(), start + kChunk);
      for (std::size_t i = start; i < end; ++i) {
        struct stat st;
        if (pending[i]) answers[i] = stat(*pending[i] ? pending[i] : ".", &st) == 0 ? fetched_from(st) : Fetched{true, {}};
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no room for another thread: those there do the work
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  return answers;
}

int FileSystem::open_read(std::string_view name) {
  auto found = resolve_found(listings_.get(), name, Want::not_directory);
  if (!found) {
    errno = resolve_found(listings_.get(), name, Want::directory) ? EISDIR : ENOENT;
    return -1;
  }
  int fd = ::open(found->path.c_str(), O_RDONLY | O_CLOEXEC);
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
  auto found = resolve_found(listings_.get(), name, Want::regular_file);
  if (!found) {
    errno = ENOENT;
    return -1;
  }
  // Opened without waiting: a pipe put in the file's place meanwhile must
  // not hold the program up.
  int fd = ::open(found->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
  auto found = resolve_found(listings_.get(), name, Want::anything);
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

std::optional<CreatedFile> FileSystem::create(std::string_view name, const std::vector<FileId>& keep) {
  auto target = create_target(listings_.get(), name);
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
  if (listings_) {
    // The directory has the file now, if it did not before.
    std::string_view base = std::string_view(created.path).substr(created.path.rfind('/') + 1);
    if (Listing* listing = listings_->get(target->dir); listing && !listing->has(base))
      listing->add(base, kind_of(st.st_mode));
  }
  return created;
}

std::optional<Replacement> FileSystem::begin_replace(std::string_view name, const std::vector<FileId>& keep) {
  auto target = create_target(listings_.get(), name);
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

void FileSystem::forget_directories() {
  if (listings_) listings_->clear();
}

std::optional<FileId> file_id(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return std::nullopt;
  return id_of(st);
}

}  // namespace dos
