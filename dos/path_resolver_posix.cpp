#include "dos/path_resolver_posix.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dos/names.h"
#include "text/ascii.h"

namespace dos {
namespace {

bool kind_fits(EntryKind kind, Want want) {
  return fits(want, kind == EntryKind::directory, kind == EntryKind::regular);
}

EntryKind kind_of_entry(const dirent* e) {
#ifdef DT_REG
  switch (e->d_type) {
    case DT_REG: return EntryKind::regular;
    case DT_DIR: return EntryKind::directory;
    case DT_LNK: case DT_UNKNOWN: return EntryKind::unknown;  // a link's target decides
    default: return EntryKind::other;
  }
#else
  (void)e;
  return EntryKind::unknown;
#endif
}

// Whether the entry at `path` is a symbolic link (or cannot be told).
bool is_link(const std::string& path) {
  struct stat link;
  return lstat(on_disk(path), &link) != 0 || S_ISLNK(link.st_mode);
}

// Where the last component of `name` lies: from `start` to `end`, before
// the separators that may end the name.
struct LastComponent {
  std::size_t start, end;
};
LastComponent last_component_span(std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && is_separator(name[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !is_separator(name[start - 1])) --start;
  return {start, end};
}

}  // namespace

// What stat says of the entry at `found.path` into `found` (have_stat and
// through_link with it), asking lstat first: a symbolic link is followed
// then, anything else costs one call.  A file being made answers for its
// name, and for the links that lead to it, with what it holds so far.
// False when there is no such entry (*met_link is set when it was a link
// that leads nowhere).
bool PathResolver::look_at(Found& found, bool* met_link) {
  if (making()) {
    bool directly = false;
    if (const BeingMade* being = made_at(found.path, &directly)) {
      if (fstat(being->handle, &found.st) != 0) return false;
      found.through_link = !directly;
      if (found.through_link && met_link) *met_link = true;
      found.have_stat = true;
      return true;
    }
  }
  if (lstat(on_disk(found.path), &found.st) != 0) return false;
  found.through_link = S_ISLNK(found.st.st_mode);
  if (found.through_link) {
    if (met_link) *met_link = true;
    if (stat(on_disk(found.path), &found.st) != 0) return false;
  }
  found.have_stat = true;
  return true;
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::regular;
  if (S_ISDIR(mode)) return EntryKind::directory;
  return EntryKind::other;
}

std::string join(const std::string& dir, std::string_view comp) {
  if (dir.empty()) return std::string(comp);
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += comp;
  return path;
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view base_of(const std::string& path) {
  return std::string_view(path).substr(path.rfind('/') + 1);  // (npos + 1 is 0)
}

std::optional<std::string> follow_links(std::string path, bool (*stop)(const std::string& link)) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || (stop && stop(path))) return path;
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

std::unique_ptr<Listing> read_listing(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> opened(opendir(on_disk(path)), closedir);
  DIR* d = opened.get();
  if (!d) return nullptr;
  auto listing = std::make_unique<Listing>();
  // A directory takes some thirty bytes for each entry: room is made for
  // them all at once, rather than as the table fills.
  struct stat st;
  if (fstat(dirfd(d), &st) == 0 && st.st_size > 0) listing->reserve(static_cast<std::size_t>(st.st_size / 32));
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    listing->add(n, kind_of_entry(e));
  }
  return listing;
}

PathResolver::DotEntry PathResolver::dot(const std::string& path) {
  auto ask = [&] {
    DotEntry entry;
    entry.there = stat(on_disk(path), &entry.st) == 0;
    entry.is_link = is_link(path);
    return entry;
  };
  if (!keep_) return ask();
  // (Asked before it is kept, so that a failed allocation keeps nothing
  // half made: see stamp_fetcher.h.  So for the other answers kept.)
  auto at = dots_.find(path);
  if (at == dots_.end()) at = dots_.emplace(path, ask()).first;
  return at->second;
}

std::optional<FileId> PathResolver::identity_of(const std::string& dir) {
  auto ask = [&]() -> std::optional<FileId> {
    struct stat st;
    if (stat(on_disk(dir), &st) != 0) return std::nullopt;
    return id_of(st);
  };
  if (!keep_) return ask();
  auto at = identities_.find(dir);
  if (at == identities_.end()) at = identities_.emplace(dir, ask()).first;
  return at->second;
}

const Listing* PathResolver::listing_of(const std::string& dir, std::unique_ptr<Listing>* once) {
  if (!keep_) {
    *once = read_listing(dir);
    if (*once && making())
      if (auto id = identity_of(dir)) add_being_made(**once, *id);
    return once->get();
  }
  auto id = identity_of(dir);
  if (!id) return nullptr;
  Listing* listing = listings_.get(*id, [&] { return read_listing(dir); });
  if (listing && making()) add_being_made(*listing, *id);
  return listing;
}

// A directory that cannot be listed (one that may be entered but not
// read) still answers for a name that is asked for: the spelling as typed,
// then its lower-case form, the way most files on such a system are named.
std::optional<Found> PathResolver::find_unlisted(const std::string& dir, std::string_view comp, Want want,
                                                 bool tried_exact) {
  std::string lower = text::lower_cased(comp);
  std::vector<std::string_view> spellings;
  if (!tried_exact) spellings.push_back(comp);
  if (lower != comp) spellings.push_back(lower);
  for (std::string_view spelling : spellings) {
    Found found;
    found.path = join(dir, spelling);
    if (look_at(found, nullptr) && kind_fits(kind_of(found.st.st_mode), want)) return found;
  }
  return std::nullopt;
}

std::optional<Found> PathResolver::find_in(const std::string& dir, std::string_view comp, Want want,
                                           bool* met_link) {
  Found found;
  if (comp == "." || comp == "..") {
    found.path = join(dir, comp);
    DotEntry entry = dot(found.path);
    if (met_link && entry.is_link) *met_link = true;
    if (!entry.there || !kind_fits(kind_of(entry.st.st_mode), want)) return std::nullopt;
    found.st = entry.st;
    found.have_stat = true;
    found.through_link = entry.is_link;
    return found;
  }
  // The exact spelling is asked for first, unless the directory's listing
  // is at hand: then the listing answers for every spelling at once.
  std::optional<FileId> id = keep_ ? identity_of(dir) : std::nullopt;
  bool tried_exact = !keep_ || !id || !listings_.asked(*id);
  if (tried_exact) {
    found.path = join(dir, comp);
    if (look_at(found, met_link) && kind_fits(kind_of(found.st.st_mode), want)) return found;
    found.have_stat = false;
    found.through_link = false;
  }
  std::unique_ptr<Listing> once;
  const Listing* listing = listing_of(dir, &once);
  if (!listing) return find_unlisted(dir, comp, want, tried_exact);
  bool taken = listing->search(comp, [&](const char* name, EntryKind kind) {
    if (tried_exact && comp == name) return false;  // asked for above
    found.path = join(dir, name);
    found.have_stat = false;
    found.entry = keep_ ? name : nullptr;  // a listing read for this lookup alone goes with it
    found.through_link = kind == EntryKind::unknown;
    if (kind == EntryKind::unknown) {
      if (met_link) *met_link = true;
      if (!stat_entry(found.path, &found.st)) return false;
      kind = kind_of(found.st.st_mode);
      found.have_stat = true;
    }
    return kind_fits(kind, want);
  });
  if (!taken) return std::nullopt;
  return found;
}

std::optional<Parent> PathResolver::walk_to_parent(std::string_view name) {
  Parent parent;
  auto [start, end] = last_component_span(name);
  parent.trailing = end < name.size();
  parent.last = name.substr(start, end - start);
  std::string_view prefix = name.substr(0, start);
  if (!name.empty() && is_separator(name.front())) parent.dir.assign(1, '/');  // (else "", the current directory)
  for (std::size_t at = 0; at < prefix.size();) {
    if (is_separator(prefix[at])) {
      ++at;
      continue;
    }
    std::size_t comp_end = at;
    while (comp_end < prefix.size() && !is_separator(prefix[comp_end])) ++comp_end;
    std::string_view comp = prefix.substr(at, comp_end - at);
    at = comp_end;
    // "." inside a name stays in the directory reached so far: asking for
    // it would cost a stat, and a listing of its own for every spelling.
    if (comp == ".") continue;
    auto next = find_in(parent.dir, comp, Want::directory, &parent.met_link);
    if (!next) return std::nullopt;
    parent.dir = std::move(next->path);
  }
  return parent;
}

std::optional<Parent> PathResolver::parent_of(std::string_view name) {
  if (!usable(name)) return std::nullopt;
  if (!keep_) return walk_to_parent(name);
  // Most names of a run share a few directories: each directory part, as
  // typed, is resolved once.
  auto [start, end] = last_component_span(name);
  std::string typed(name.substr(0, start));
  auto at = parents_.find(typed);
  if (at == parents_.end()) {
    ResolvedDir resolved;
    if (auto walked = walk_to_parent(name)) resolved = ResolvedDir{true, std::move(walked->dir), walked->met_link};
    at = parents_.emplace(std::move(typed), std::move(resolved)).first;
  }
  const ResolvedDir& resolved = at->second;
  if (!resolved.there) return std::nullopt;
  Parent parent;
  parent.dir = resolved.dir;
  parent.met_link = resolved.met_link;
  parent.last = name.substr(start, end - start);
  parent.trailing = end < name.size();
  return parent;
}

std::optional<Found> PathResolver::find(std::string_view name, Want want, bool* met_link) {
  auto parent = parent_of(name);
  if (!parent) return std::nullopt;
  return find_in_parent(*parent, want, met_link);
}

std::optional<Found> PathResolver::find_in_parent(const Parent& parent, Want want, bool* met_link) {
  if (met_link && parent.met_link) *met_link = true;
  if (parent.last.empty()) {
    // Separators alone: the root itself.
    if (!fits(want, true, false)) return std::nullopt;
    Found root;
    root.path = parent.dir;
    return root;
  }
  if (parent.trailing) {
    // A name that ends in a separator names a directory, never a file.
    if (!fits(want, true, false)) return std::nullopt;
    want = Want::directory;
  }
  return find_in(parent.dir, parent.last, want, met_link);
}

void PathResolver::added(const std::string& dir, std::string_view base, EntryKind kind) {
  if (!keep_) return;
  auto id = identity_of(dir);
  if (!id) return;
  if (Listing* listing = listings_.find(*id); listing && !listing->has(base)) listing->add(base, kind);
}

void PathResolver::being_made(const std::string& dir, std::string_view base, int handle) {
  auto id = identity_of(dir);
  if (!id) return;  // nothing can find it there: the disk answers
  being_made_.push_back(BeingMade{*id, std::string(base), handle});
  added(dir, base, EntryKind::regular);
}

void PathResolver::no_longer_made(int handle) {
  std::erase_if(being_made_, [&](const BeingMade& made) { return made.handle == handle; });
}

const PathResolver::BeingMade* PathResolver::made_as(const std::string& dir, std::string_view base) {
  for (const BeingMade& made : being_made_) {
    if (made.base != base) continue;  // (the name first: it costs no stat)
    if (auto id = identity_of(dir); id && *id == made.dir) return &made;
  }
  return nullptr;
}

const PathResolver::BeingMade* PathResolver::made_at(const std::string& path, bool* directly) {
  *directly = true;
  if (const BeingMade* made = made_as(directory_of(path), base_of(path))) return made;
  *directly = false;
  auto end = follow_links(path);
  if (!end || *end == path) return nullptr;  // no link, or one that leads nowhere to be followed
  return made_as(directory_of(*end), base_of(*end));
}

bool PathResolver::stat_entry(const std::string& path, struct stat* st) {
  bool directly = false;
  const BeingMade* being = being_made_.empty() ? nullptr : made_at(path, &directly);
  if (being) return fstat(being->handle, st) == 0;
  return stat(on_disk(path), st) == 0;
}

void PathResolver::add_being_made(Listing& listing, const FileId& dir) const {
  for (const BeingMade& made : being_made_)
    if (made.dir == dir && !listing.has(made.base)) listing.add(made.base, EntryKind::regular);
}

void PathResolver::forget() {
  listings_.clear();
  dots_.clear();
  identities_.clear();
  parents_.clear();
}

}  // namespace dos
