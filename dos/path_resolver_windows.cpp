/*
 * Makes a lookup find a file still being written under the name it will take. The target is kept
 * as a full path, and a name asked for is made full the same way before the two are compared, so
 * the spelling typed does not matter.
 */
#include "dos/path_resolver_windows.h"

#include <windows.h>

#include <algorithm>

#include "dos/win_names_windows.h"

namespace dos {
namespace {

// The full path of `name` as the system normalises it ('/' as '\', "."
// and ".." resolved, the current directory before a relative name), or
// nothing.
std::optional<std::wstring> full_path(std::string_view name) {
  std::wstring asked = win::system_path(name);
  DWORD length = GetFullPathNameW(asked.c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(asked.c_str(), length, full.data(), nullptr);
  // The first call counted the terminating null and a successful second call does not, so a length
  // that reaches the buffer size means the path grew in between.
  if (length == 0 || length >= full.size()) return std::nullopt;
  full.resize(length);
  return full;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  // An ordinal comparison ignores case without regard to the locale.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace

void PathResolver::being_made(const std::string& target_path, const std::string& temp_path) {
  if (auto target = full_path(target_path)) being_made_.push_back(BeingMade{*target, temp_path});
}

void PathResolver::no_longer_made(const std::string& temp_path) {
  std::erase_if(being_made_, [&](const BeingMade& made) { return made.temp_path == temp_path; });
}

std::optional<std::string> PathResolver::made_as(std::string_view name) const {
  if (being_made_.empty()) return std::nullopt;
  auto full = full_path(name);
  if (!full) return std::nullopt;
  for (const BeingMade& made : being_made_)
    if (same_path(made.target, *full)) return made.temp_path;
  return std::nullopt;
}

}  // namespace dos
