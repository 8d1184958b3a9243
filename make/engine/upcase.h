// Upper-casing as make does it everywhere: ASCII letters a to z only.
#pragma once

#include <string>

// Upper-cases the NUL-terminated `text` in place; other bytes stay as they are.
inline void upcase(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

inline void upcase(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
