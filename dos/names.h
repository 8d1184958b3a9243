// Names as DOS reads them.
//
// A DOS name uses '\' (or '/') between directories and ignores case.  Each
// component is looked up with its exact spelling first; failing that, the
// directory is searched for entries that equal it regardless of case (ASCII
// letters only), and the first of those in byte order wins.  '*' and '?' are
// ordinary characters: nothing here expands wildcards.
#pragma once

#include <string_view>

namespace dos {

// What kind of entry the last component of a name has to be.
enum class Want {
  anything,       // any existing entry
  not_directory,  // a file, a device or a pipe, but never a directory (opening)
  regular_file,   // a regular file only (the directory search)
  directory,      // a directory only
};

// Whether an entry of a kind (a directory, a regular file, or something
// else: a device, a pipe) is what `want` asks for.
inline bool fits(Want want, bool directory, bool regular) {
  switch (want) {
    case Want::anything: return true;
    case Want::not_directory: return !directory;
    case Want::regular_file: return regular;
    case Want::directory: return directory;
  }
  return false;
}

// True for the two separators a DOS name may use.
inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// The last component of a name: what follows its last separator (all of
// it when it has none; nothing when it ends in one).
inline std::string_view last_component(std::string_view name) {
  std::size_t at = name.size();
  while (at > 0 && !is_separator(name[at - 1])) --at;
  return name.substr(at);
}

// Whether the system can be asked about `name` at all: it is not empty and
// holds no NUL.
inline bool usable(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

}  // namespace dos
