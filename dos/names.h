// Name resolution as DOS does it, on a Linux file system.
//
// A DOS name uses '\' (or '/') between directories and ignores case.  Each
// component is looked up with its exact spelling first; failing that, the
// directory is searched for entries that equal it regardless of case (ASCII
// letters only), and the first of those in byte order wins.  '*' and '?' are
// ordinary characters: nothing here expands wildcards.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// What kind of entry the last component of a name has to be.
enum class Want {
  anything,       // any existing entry
  not_directory,  // a file, a device or a pipe, but never a directory (opening)
  regular_file,   // a regular file only (the directory search)
  directory,      // a directory only
};

// The path on disk of the entry that `name` names, or nothing.
std::optional<std::string> resolve(std::string_view name, Want want);

// The path at which to create the file `name`: an existing entry that matches
// it in any case, or else the last component as typed inside the resolved
// directory.  Nothing when the directory part names no directory.
std::optional<std::string> resolve_for_create(std::string_view name);

// Whether directory listings are kept once read.  Off by default, so that
// every lookup sees the directory as it is; a program that looks up many
// names and changes directories only through resolve_for_create turns it
// on, which makes each lookup cost a hash probe instead of a directory read.
void cache_directories(bool on);

// Drops every kept listing.
void forget_directories();

// True for the two separators a DOS name may use.
inline bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace dos
