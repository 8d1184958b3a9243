// Ctrl-C and Ctrl-Break on Windows: each removes the unfinished files
// (unfinished.cpp).  Windows has no other signals that end a program early,
// and a write to a closed pipe simply fails.
#include <windows.h>

#include <cstdlib>

#include "dos/interrupts.h"
#include "dos/unfinished.h"
#include "dos/win_names_windows.h"

namespace dos {
namespace {

int break_exit_status = -1;

// Runs in a thread of its own that the system starts for the event.
BOOL WINAPI on_control(DWORD event) {
  unfinished::remove_all(false);
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && break_exit_status >= 0) _exit(break_exit_status);
  // The system's own handler ends the program as Ctrl-C does, with the
  // status STATUS_CONTROL_C_EXIT.
  return FALSE;
}

}  // namespace

// The file may be open still: every file here is opened with
// FILE_SHARE_DELETE, so it goes as soon as its last handle is closed.  (The
// handler runs on a thread of its own, where the path may be made.)
void unfinished::remove_path(const char* path) { DeleteFileW(win::system_path(path).c_str()); }

// Ctrl-C that was ignored when the program started (a process started with
// Ctrl-C disabled) stays ignored: the system then calls no handler for it.
void handle_signals(int break_status, bool) {
  break_exit_status = break_status;
  SetConsoleCtrlHandler(on_control, TRUE);
}

}  // namespace dos
