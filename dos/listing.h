// The listing room: what a directory holds, as the directory search sees
// it, and the listings a file system keeps.  Nothing here asks the system:
// a listing is filled by whoever reads the directory (path_resolver_posix),
// so that the search is tested without a disk.
//
// Names are grouped when they are equal regardless of case (ASCII letters
// only); a lookup offers the exact spelling first, then the others of its
// group in byte order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/file_system.h"

namespace dos {

// The kind of a directory entry, as far as the listing tells it.
enum class EntryKind : unsigned char {
  unknown,    // not told (a symbolic link, or a system that does not say): ask the entry itself
  regular,    // a regular file
  directory,  // a directory
  other,      // a device, a pipe, a socket
};

// One directory's entries, in an open-addressing table of their groups.
class Listing {
 public:
  // Adds an entry; the caller adds each name once.
  void add(std::string_view name, EntryKind kind);

  // Offers the entries that equal `name` regardless of case to `take`
  // (their NUL-terminated name, good until the next add, and their kind):
  // the exact spelling first when it is there, then the others in byte
  // order, until `take` accepts one.  Whether one was accepted.
  template <class Take>
  bool search(std::string_view name, Take take) const {
    const Entry* head = group_of(name);
    if (!head) return false;
    // Nearly every group is one entry; a few differ in case only.
    if (head->next == kNone) return take(c_name_of(*head), head->kind);
    for (const Entry* entry : in_search_order(*head, name))
      if (take(c_name_of(*entry), entry->kind)) return true;
    return false;
  }

  // Whether an entry of exactly this name is there.
  bool has(std::string_view name) const;

  // Makes room for about `count` entries at once.
  void reserve(std::size_t count);

  // How many entries there are.
  std::size_t size() const { return entries_.size(); }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Entry {
    std::uint32_t offset;  // of the name in names_
    std::uint32_t length;
    std::uint32_t hash;    // of the folded name
    std::uint32_t next;    // the next entry of the same group, or kNone
    EntryKind kind;
  };
  // A group's head and its folded hash, so that a probe looks at no entry
  // whose hash differs.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t head;  // kNone for a free slot
  };

  std::string_view name_of(const Entry& e) const { return std::string_view(names_).substr(e.offset, e.length); }
  const char* c_name_of(const Entry& e) const { return names_.data() + e.offset; }
  // Puts entry `index` into its group, or makes it the head of a new one.
  void place(std::uint32_t index);
  // The first entry of the group of `name`, or null.
  const Entry* group_of(std::string_view name) const;
  // The entries of the group that `head` begins: the exact spelling first.
  std::vector<const Entry*> in_search_order(const Entry& head, std::string_view name) const;

  std::string names_;            // every name, each followed by a NUL
  std::vector<Entry> entries_;   // in the order they were added
  std::vector<Slot> slots_;      // the size is a power of two, at most half full
};

// The listings a file system has read, by the identity of their directory
// (not by the way its path was spelled, so that every spelling sees the
// same entries, including those the file system made itself).
class ListingCache {
 public:
  // The listing of the directory `dir`; read with `read` the first time it
  // is asked for.  Null when it could not be read (and from then on).
  Listing* get(const FileId& dir, const std::function<std::unique_ptr<Listing>()>& read);

  // The listing of `dir` when it has been read; null otherwise.
  Listing* find(const FileId& dir) const;

  // Whether `dir` has been asked for, read or not.
  bool asked(const FileId& dir) const { return by_dir_.count(dir) > 0; }

  // Drops every listing.
  void clear() { by_dir_.clear(); }

 private:
  struct Hash {
    std::size_t operator()(const FileId& id) const { return std::hash<std::uint64_t>()(id.inode * 31 + id.device); }
  };
  std::unordered_map<FileId, std::unique_ptr<Listing>, Hash> by_dir_;
};

}  // namespace dos
