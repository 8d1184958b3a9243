// delbat: removes the batch file it names.  A script written by dosmake
// ends with "delbat <script>", so that the script deletes itself once it
// has run.  The name is found as dosmake finds names: the exact spelling
// first, then any case; '\' and '/' both separate directories.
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
  dos::FileSystem fs;
  if (!fs.remove_file(argv[1])) {
    int error = errno;
    std::fprintf(stderr, "delbat: cannot remove '%s': %s\n", argv[1],
                 error == ENOENT ? "no such file" : std::strerror(error));
    return 1;
  }
  return 0;
}
