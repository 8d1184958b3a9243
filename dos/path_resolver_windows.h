// The resolver's room on Windows, which resolves every name itself: what
// this side keeps is only the files being made (FileSystem::begin_replace),
// each a temporary file beside the one it will replace, which answer for
// that name until they are in place, as on POSIX.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

class PathResolver {
 public:
  // The file at `temp_path` is being made to take the place of
  // `target_path`.
  void being_made(const std::string& target_path, const std::string& temp_path);
  // The file at `temp_path` is in place, or given up: the disk answers.
  void no_longer_made(const std::string& temp_path);
  // The temporary file being made for the entry that `name` names (in any
  // spelling that leads there), or nothing.
  std::optional<std::string> made_as(std::string_view name) const;

 private:
  struct BeingMade {
    std::wstring target;    // its full path, as the system normalises it
    std::string temp_path;  // where it is being written
  };
  std::vector<BeingMade> being_made_;  // nearly always none, else one
};

}  // namespace dos
