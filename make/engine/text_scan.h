// Scanning makefile lines: words, escapes and comments.  White space is
// that of text/ascii.h: TAB, LF, VT, FF, CR and SPACE.
#pragma once

namespace engine {

// The next word at `*cursor`, or null at the end of the text.  A word runs
// to the next white space, which is overwritten by a NUL; the cursor is left
// after it (or at the end of the text).  Quotes are ordinary characters.
char* next_word(char** cursor);

// Escape processing and comment cutting, in place: a backquote escapes the
// next character (`b, `f, `n, `r, `t give BS, FF, LF, CR, TAB; any other
// character stands for itself) and an unescaped `stop` ends the text.
void strip_line(char* text, char stop);

}  // namespace engine
