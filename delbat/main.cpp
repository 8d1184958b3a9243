// delbat: removes the batch file it names.  A script written by dosmake
// ends with "delbat <script>", so that the script deletes itself once it
// has run.  The name is found as dosmake finds names: the exact spelling
// first, then any case; '\' and '/' both separate directories.  A name in
// double quotes, as the script's last line writes a name with a blank, is
// taken without them.
//
//   delbat <batchfile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dos/file_system.h"
#include "dos/program.h"

namespace {

const char kUsage[] =
    "usage: delbat <batchfile>\n"
    "   removes <batchfile>, found in any case; the last line of a dosmake script calls it\n";

}  // namespace

int main(int argc, char** argv) {
  dos::start_program();
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("delbat " DOSMAKE_VERSION);
    return 0;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  // A shell takes the quotes off itself; a program that hands over the
  // script's last line as it stands leaves them.  No name on DOS or
  // Windows holds a '"'.
  std::string_view name = argv[1];
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  dos::FileSystem fs;
  if (!fs.remove_file(name)) {
    int error = errno;
    std::fprintf(stderr, "delbat: cannot remove '%.*s': %s\n", static_cast<int>(name.size()), name.data(),
                 error == ENOENT ? "no such file" : std::strerror(error));
    return 1;
  }
  return 0;
}
