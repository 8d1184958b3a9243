// Signals on a POSIX system: each removes the unfinished files (unfinished.cpp).
#include <signal.h>
#include <unistd.h>

#include "dos/interrupts.h"
#include "dos/unfinished.h"

namespace dos {
namespace {

int break_exit_status = -1;

void on_signal(int signal_number) {
  unfinished::remove_all(false);
  if (signal_number == SIGINT && break_exit_status >= 0) _exit(break_exit_status);
  // Ends the program as the signal itself would have.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

}  // namespace

void unfinished::remove_path(const char* path) { unlink(path); }

void handle_signals(int break_status, bool ignore_broken_pipe) {
  break_exit_status = break_status;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored by whoever started the program (nohup, a job in the
    // background) stays ignored.
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  if (ignore_broken_pipe) {
    signal(SIGPIPE, SIG_IGN);
  } else {
    sigaction(SIGPIPE, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace dos
