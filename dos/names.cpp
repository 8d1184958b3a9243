#include "dos/names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace dos {
namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold(c);
  return out;
}

// One directory's entries, grouped by their case-folded name; each group is
// in byte order so that its first element is the one DOS would find first.
using Listing = std::unordered_map<std::string, std::vector<std::string>>;

// Listings read so far, by the path that was listed.  A run of `make` looks
// up every node's name, so reading a directory once keeps lookups linear.
std::unordered_map<std::string, Listing>& listings() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

bool caching = false;

const Listing& listing_of(const std::string& dir) {
  auto& cache = listings();
  if (!caching) cache.clear();
  auto found = cache.find(dir);
  if (found != cache.end()) return found->second;
  Listing listing;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      listing[folded(n)].emplace_back(n);
    }
    closedir(d);
    for (auto& [key, names] : listing) std::sort(names.begin(), names.end());
  }
  return cache.emplace(dir, std::move(listing)).first->second;
}

bool has_kind(const std::string& path, Want want) {
  struct stat st;
  if (stat(path.empty() ? "." : path.c_str(), &st) != 0) return false;
  switch (want) {
    case Want::anything: return true;
    case Want::not_directory: return !S_ISDIR(st.st_mode);
    case Want::regular_file: return S_ISREG(st.st_mode);
    case Want::directory: return S_ISDIR(st.st_mode);
  }
  return false;
}

std::string join(const std::string& dir, std::string_view comp) {
  if (dir.empty()) return std::string(comp);
  if (dir.back() == '/') return dir + std::string(comp);
  return dir + "/" + std::string(comp);
}

// Finds `comp` inside the resolved directory `dir`: the exact spelling if
// it has the wanted kind, else the first case-variant in byte order that has.
std::optional<std::string> find_in(const std::string& dir, std::string_view comp, Want want) {
  std::string exact = join(dir, comp);
  if (has_kind(exact, want)) return exact;
  if (comp == "." || comp == "..") return std::nullopt;
  const Listing& listing = listing_of(dir);
  auto group = listing.find(folded(comp));
  if (group == listing.end()) return std::nullopt;
  for (const std::string& candidate : group->second) {
    std::string path = join(dir, candidate);
    if (has_kind(path, want)) return path;
  }
  return std::nullopt;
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

// Resolves every component of `parts` but the last `keep` ones as directories.
std::optional<std::string> resolve_directories(const std::vector<std::string_view>& parts,
                                               std::size_t count, bool absolute) {
  std::string current = absolute ? "/" : "";
  for (std::size_t i = 0; i < count; ++i) {
    auto next = find_in(current, parts[i], Want::directory);
    if (!next) return std::nullopt;
    current = std::move(*next);
  }
  return current;
}

}  // namespace

std::optional<std::string> resolve(std::string_view name, Want want) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  bool absolute = false;
  auto parts = components(name, &absolute);
  if (parts.empty()) {
    // The root itself.
    if (absolute && (want == Want::anything || want == Want::directory)) return std::string("/");
    return std::nullopt;
  }
  auto dir = resolve_directories(parts, parts.size() - 1, absolute);
  if (!dir) return std::nullopt;
  return find_in(*dir, parts.back(), want);
}

std::optional<std::string> resolve_for_create(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (is_separator(name.back())) return std::nullopt;
  bool absolute = false;
  auto parts = components(name, &absolute);
  auto dir = resolve_directories(parts, parts.size() - 1, absolute);
  if (!dir) return std::nullopt;
  std::string_view last = parts.back();
  // An entry of this name in any case is replaced; a directory among the case
  // variants is skipped, but an exact one is kept so that the create fails.
  std::string exact = join(*dir, last);
  std::optional<std::string> target;
  if (has_kind(exact, Want::anything)) {
    target = exact;
  } else if (auto variant = find_in(*dir, last, Want::not_directory)) {
    target = std::move(variant);
  } else {
    target = exact;
  }
  // The directory is about to change.
  listings().erase(*dir);
  return target;
}

void cache_directories(bool on) {
  caching = on;
  listings().clear();
}

void forget_directories() { listings().clear(); }

}  // namespace dos
