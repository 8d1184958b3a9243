// Scanning makefile lines: white space and words.
#pragma once

// White space for every line make reads: TAB, LF, VT, FF, CR and SPACE.
inline bool is_white(char c) { return (c >= 9 && c <= 13) || c == ' '; }

// The first character at or after `text` that is not white space.
inline const char* skip_space(const char* text) {
  while (is_white(*text)) ++text;
  return text;
}
inline char* skip_space(char* text) {
  while (is_white(*text)) ++text;
  return text;
}

// The next word at `*cursor`, or null at the end of the text.  A word runs
// to the next white space, which is overwritten by a NUL; the cursor is left
// after it (or at the end of the text).  Quotes are ordinary characters.
char* next_word(char** cursor);

// Escape processing and comment cutting, in place: a backquote escapes the
// next character (`b, `f, `n, `r, `t give BS, FF, LF, CR, TAB; any other
// character stands for itself) and an unescaped `stop` ends the text.
void strip_line(char* text, char stop);
