// How a program ends early: the signals that stop it, and the files it was
// still writing, which must not survive it half-written.
#pragma once

#include <string>

namespace dos {

// Marks the file at `path` (as it is on disk) as being written: if the
// program ends before mark_finished(path), through a signal handled here or
// through exit(), the file is removed by that path.
void remove_unless_finished(const std::string& path);

// The file at `path` is complete (or already dealt with): it stays.
void mark_finished(const std::string& path);

// The file at `path` will never be complete: it is removed now.
void discard(const std::string& path);

// Takes the signals that end a program early: Ctrl-C (SIGINT), SIGTERM,
// SIGHUP and a closed pipe (SIGPIPE, unless `ignore_broken_pipe`, which
// makes a closed pipe a failed write like any other).  Each removes the
// unfinished files; then Ctrl-C ends the program with `break_status`, or,
// when that is negative, as the signal itself would; the others end it as
// the signal would.  A signal that was ignored when the program started stays
// ignored.  A file-size limit (SIGXFSZ) is a failed write, never the end of
// the program.
void handle_signals(int break_status, bool ignore_broken_pipe);

}  // namespace dos
