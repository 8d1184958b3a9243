// kelpa: rebuilds the new version of a text file from the old version and
// an insert/delete delta script.
//
//   kelpa <oldfile> <newfile> <deltascript>

#include <string_view>
#include <vector>

#include "dos/interrupts.h"
#include "dos/program.h"
#include "kelpa/apply.h"
#include "kelpa/ending.h"

int main(int argc, char** argv) {
  dos::start_program();
  // Ctrl-Break (SIGINT here) ends the run at once with 255, without a
  // message; it and SIGTERM and SIGHUP take the unfinished new file with
  // them.  A closed pipe on standard output and a file-size limit are
  // failed writes like any other, reported by their code.
  dos::handle_signals(255, true);

  std::vector<std::string_view> args(argv + 1, argv + argc);
  return kelpa::finish(kelpa::run_kelpa(args));
}
