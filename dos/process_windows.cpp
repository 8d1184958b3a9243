#include <stdlib.h>

#include <cerrno>
#include <string>

#include "dos/process.h"

namespace dos {

// On Windows cmd runs a script as it stands: no program hands its run over
// to a shell there, so the run cannot be handed over.

int create_unnamed_file() {
  errno = ENOSYS;
  return -1;
}

std::string full_path(std::string_view name) {
  std::string path(name);
  char* full = _fullpath(nullptr, path.c_str(), 0);
  if (!full) return {};
  path = full;
  free(full);
  return path;
}

void replace_program(const std::string&, const std::vector<std::string>&, int) { errno = ENOSYS; }

}  // namespace dos
