// kelpa: rebuilds the new version of a text file from the old version and
// an insert/delete delta script.
//
//   kelpa <oldfile> <newfile> <deltascript>

#include <signal.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "kelpa/apply.h"
#include "kelpa/ending.h"

namespace {

// Ctrl-Break (SIGINT here) ends the run at once, without a message.
void on_break(int) { _exit(255); }

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = on_break;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A closed pipe on standard output is a failed write like any other,
  // reported by its code instead of killing the program.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string_view> args(argv + 1, argv + argc);
  return kelpa::finish(kelpa::run_kelpa(args));
}
