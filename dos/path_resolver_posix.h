// The resolver: turns a DOS name into the path of the entry it names on a
// POSIX system, one component at a time (names.h says how), with the
// listings of the listing room.  Only the POSIX sources of dos/ use it.
//
// With kept listings, each directory is read once and each directory part
// of a name (as typed) is resolved once: the file system then expects
// directories to change only through it, and tells the resolver of every
// file it makes (added()).  Without, every lookup sees the disk as it is.
//
// The files being made (being_made()) have no name on disk until they are
// complete, but a lookup finds each under the name it will take, as if it
// had it already: the directory's listing holds the name, and what stat
// says of the entry is what the open file says of itself.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/file_system.h"
#include "dos/listing.h"

namespace dos {

// An entry found for a name.
struct Found {
  std::string path;             // where it is, as the system is asked for it ("" is the current directory)
  bool have_stat = false;       // `st` holds what stat said of it
  struct stat st {};
  const char* entry = nullptr;  // its name in a kept listing, good until that listing grows
  bool through_link = false;    // it is (or may be) a symbolic link, which stat followed
};

// The directory a name's last component is in.
struct Parent {
  std::string dir;         // its path ("" for the current directory, "/" for the root)
  std::string_view last;   // the last component as typed; empty when the name names a directory itself
  bool trailing = false;   // the name ended in a separator: the last component must be a directory
  bool met_link = false;   // a symbolic link (or an entry of a kind not told) led there
};

class PathResolver {
 public:
  explicit PathResolver(bool keep_listings) : keep_(keep_listings) {}

  // The entry `name` names, of the kind `want`, or nothing.  `met_link`,
  // when given, is set when a symbolic link (or an entry of a kind the
  // listing does not tell) was met on the way, found or not.
  std::optional<Found> find(std::string_view name, Want want, bool* met_link = nullptr);

  // The directory of `name`'s last component, resolved, or nothing when a
  // directory on the way is missing.
  std::optional<Parent> parent_of(std::string_view name);

  // find, for a name whose directory `parent` is.
  std::optional<Found> find_in_parent(const Parent& parent, Want want, bool* met_link = nullptr);

  // Finds `comp` in the resolved directory `dir`: the exact spelling if it
  // has the wanted kind, else the first case variant in byte order that
  // has.
  std::optional<Found> find_in(const std::string& dir, std::string_view comp, Want want, bool* met_link = nullptr);

  // The file system made the entry `base` in the directory `dir` (as
  // resolved): a kept listing of it gets the entry.
  void added(const std::string& dir, std::string_view base, EntryKind kind);

  // A regular file, open as `handle`, is being made to take the entry
  // `base` in the directory `dir`: until no_longer_made(handle), lookups
  // find it there (see above), however the name and the directory are
  // spelled, and through symbolic links that lead there.
  void being_made(const std::string& dir, std::string_view base, int handle);
  // The file open as `handle` is in place, or given up: the disk answers.
  void no_longer_made(int handle);

  // What stat says of the entry at `path` (a path that find gave, or would
  // give): of the file being made when it takes that entry.
  bool stat_entry(const std::string& path, struct stat* st);

  // Whether any file is being made: while none is, the disk answers alone.
  bool making() const { return !being_made_.empty(); }

  // Forgets every listing and every directory resolved.
  void forget();

 private:
  // What stat and lstat said of a path that ends in "." or "..", entries
  // that no listing holds: asked once, as a directory is read once.
  struct DotEntry {
    bool there = false;  // stat found it; `st` is what it said
    struct stat st {};
    bool is_link = false;  // lstat found a symbolic link (or failed)
  };
  // A directory part of a name, resolved.
  struct ResolvedDir {
    bool there = false;
    std::string dir;
    bool met_link = false;
  };

  std::optional<Parent> walk_to_parent(std::string_view name);
  DotEntry dot(const std::string& path);
  // The listing of the directory at `dir`: kept, or read for this lookup
  // into `once`; null when it cannot be read.
  const Listing* listing_of(const std::string& dir, std::unique_ptr<Listing>* once);
  std::optional<FileId> identity_of(const std::string& dir);
  std::optional<Found> find_unlisted(const std::string& dir, std::string_view comp, Want want, bool tried_exact);
  bool look_at(Found& found, bool* met_link);

  // A file being made: the entry it takes, and the file as it is open.
  struct BeingMade {
    FileId dir;        // the directory of the entry
    std::string base;  // the entry's name, as it will be on disk
    int handle;        // the file, open
  };
  // The file being made that takes the entry `base` of the directory `dir`.
  const BeingMade* made_as(const std::string& dir, std::string_view base);
  // ... or the one that the entry at `path` is, or leads to through links.
  const BeingMade* made_at(const std::string& path, bool* directly);
  // Adds to `listing`, of the directory `dir`, the names of the files
  // being made there.
  void add_being_made(Listing& listing, const FileId& dir) const;

  bool keep_;
  ListingCache listings_;
  std::unordered_map<std::string, DotEntry> dots_;
  std::unordered_map<std::string, std::optional<FileId>> identities_;  // by directory path
  std::unordered_map<std::string, ResolvedDir> parents_;               // by directory part as typed
  std::vector<BeingMade> being_made_;  // nearly always none, else one
};

// Reads the directory at `path` ("" for the current one); null when it
// cannot be read.
std::unique_ptr<Listing> read_listing(const std::string& path);

// `dir` and `comp` joined with a '/'.
std::string join(const std::string& dir, std::string_view comp);

// Follows the symbolic links at `path` to the name of the file they lead
// to (which need not exist), or to the first link for which `stop` says
// true; nothing, with errno, when a link cannot be read or they go round
// (ELOOP).
std::optional<std::string> follow_links(std::string path, bool (*stop)(const std::string& link) = nullptr);

// The directory part of a path as join() makes it ("" for none, "/" for
// the root), and its last component.
std::string directory_of(const std::string& path);
std::string_view base_of(const std::string& path);

// What the system is asked for `path`: "." for the current directory.
inline const char* on_disk(const std::string& path) { return path.empty() ? "." : path.c_str(); }

// The kind of entry that stat describes.
EntryKind kind_of(mode_t mode);

// The identity of the file that stat describes.
inline FileId id_of(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace dos
