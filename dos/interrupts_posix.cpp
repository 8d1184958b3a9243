// Signals and unfinished files on a POSIX system.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "dos/interrupts.h"

namespace dos {
namespace {

// The unfinished files, by their path; a handler reads them, so they are
// plain strings in slots that are filled and emptied atomically.
constexpr int kSlots = 8;
std::atomic<char*> unfinished[kSlots];

int break_exit_status = -1;

// Removes the unfinished files.  A signal handler may not free memory: the
// strings are let go with the process then, and freed only on the way out
// through exit().
void remove_unfinished(bool free_paths) {
  for (std::atomic<char*>& slot : unfinished)
    if (char* path = slot.exchange(nullptr)) {
      unlink(path);
      if (free_paths) std::free(path);
    }
}

void on_signal(int signal_number) {
  remove_unfinished(false);
  if (signal_number == SIGINT && break_exit_status >= 0) _exit(break_exit_status);
  // Ends the program as the signal itself would have.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void at_exit() { remove_unfinished(true); }

}  // namespace

void remove_unless_finished(const std::string& path) {
  static bool registered = [] { return std::atexit(at_exit) == 0; }();
  (void)registered;
  char* copy = strdup(path.c_str());
  if (!copy) return;
  for (std::atomic<char*>& slot : unfinished) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return;
  }
  std::free(copy);  // more unfinished files than any program here writes at once
}

void finished(const std::string& path) {
  for (std::atomic<char*>& slot : unfinished) {
    char* held = slot.load();
    if (held && path == held && slot.compare_exchange_strong(held, nullptr)) {
      std::free(held);
      return;
    }
  }
}

void discard(const std::string& path) {
  unlink(path.c_str());
  finished(path);
}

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
