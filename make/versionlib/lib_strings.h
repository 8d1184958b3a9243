// The small string routines that all the version-library code shares: every
// text it keeps sits in a fixed buffer, filled with bounded_copy.
#pragma once

namespace versionlib {

// The position (from 0) of the first `c` in the NUL-terminated `text`, or -1.
// The terminating NUL is never found.
int char_pos(char c, const char* text);

// The position (from 0) of the last `c` in the NUL-terminated `text`, or -1.
int last_char_pos(char c, const char* text);

// Copies at most `n` characters of `source` into `target`, fills the rest of
// the first `n` positions with NULs and puts a NUL at position `n`; `target`
// needs room for n + 1 characters.  A negative `n` writes nothing.  Returns
// `target`.
char* bounded_copy(char* target, const char* source, int n);

// Field `n` (from 0) of `line`, fields being separated by `separator`: only
// the first 80 characters of the line count, and of those only the part
// before the first `stop`.  A missing field is empty.  At most 40 characters
// of the field go to `out` (room for 41).  Returns `out`.
char* get_field(char separator, char stop, const char* line, int n, char* out);

}  // namespace versionlib
