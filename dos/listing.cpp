/*
 * Finds directory entries by name without regard to case, and caches one listing per directory.
 * Names lie end to end in one buffer, and a hash table with linear probing leads to their entries.
 * A slot holds the head of a group of names equal but for case; the others hang on it through
 * next.
 */
#include "dos/listing.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/name_hash.h"

namespace dos {

void Listing::add(std::string_view name, EntryKind kind) {
  // Growing comes before the push because reserve() places every entry it finds, and the new one
  // would be placed twice. With 64 slots, the 33rd name makes 66 > 64 and the table doubles to
  // 128.
  if (2 * (entries_.size() + 1) > slots_.size()) reserve(slots_.empty() ? 32 : slots_.size());
  std::uint32_t hash = text::hash_folded(name);
  auto index = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(Entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), hash,
                           kNone, kind});
  names_.append(name);
  names_.push_back('\0');
  place(index);
}

const Listing::Entry* Listing::group_of(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  std::uint32_t hash = text::hash_folded(name);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.head == kNone) return nullptr;
    if (slot.hash == hash && text::equal_folded(name_of(entries_[slot.head]), name)) return &entries_[slot.head];
  }
}

std::vector<const Listing::Entry*> Listing::in_search_order(const Entry& head, std::string_view name) const {
  std::vector<const Entry*> group;
  for (const Entry* e = &head;; e = &entries_[e->next]) {
    group.push_back(e);
    if (e->next == kNone) break;
  }
  // Asked for "foo" among Foo, FOO and foo, this gives foo, FOO, Foo.
  std::sort(group.begin(), group.end(), [&](const Entry* a, const Entry* b) {
    bool a_exact = name_of(*a) == name, b_exact = name_of(*b) == name;
    if (a_exact != b_exact) return a_exact;
    return name_of(*a) < name_of(*b);
  });
  return group;
}

bool Listing::has(std::string_view name) const {
  bool found = false;
  search(name, [&](const char* entry, EntryKind) { return found = name == entry; });
  return found;
}

void Listing::place(std::uint32_t index) {
  Entry& e = entries_[index];
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = e.hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.head == kNone) {
      slot = Slot{e.hash, index};
      return;
    }
    if (slot.hash != e.hash) continue;
    Entry& h = entries_[slot.head];
    if (text::equal_folded(name_of(h), name_of(e))) {
      // Linking in right behind the head leaves the slot unchanged; the chain is therefore not in
      // sorted order.
      e.next = h.next;
      h.next = index;
      return;
    }
  }
}

void Listing::reserve(std::size_t count) {
  count = std::min<std::size_t>(count, std::size_t{1} << 22);
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;  // at most half full
  if (size <= slots_.size()) return;
  entries_.reserve(count);
  slots_.assign(size, Slot{0, kNone});
  // place() does not set the next of an entry that becomes a head, so old links must be cleared
  // first.
  for (Entry& e : entries_) e.next = kNone;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) place(i);
}

Listing* ListingCache::get(const FileId& dir, const std::function<std::unique_ptr<Listing>()>& read) {
  auto found = by_dir_.find(dir);
  // A null result of read() is stored too, so that directory is not read again.
  if (found == by_dir_.end()) found = by_dir_.emplace(dir, read()).first;
  return found->second.get();
}

Listing* ListingCache::find(const FileId& dir) const {
  auto found = by_dir_.find(dir);
  return found == by_dir_.end() ? nullptr : found->second.get();
}

}  // namespace dos
