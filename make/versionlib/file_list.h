// Version determination: a branch spec is a version text (3.2.1, 2.*) or
// "@" and the name of a file list, a DOS text file that names the version of
// each file of a project.  A plain list holds lines "FILE VERSIONSPEC" and
// "@OTHERLIST"; a snapshot is a batch file of REM lines and KOVA command
// lines "...KOVA P word R FILE VERSIONSPEC".  Lists may name lists, four
// deep at most.  Of the lines that name the library's file, the one whose
// extension is closest to the library's wins.
//
// Nothing is allocated: one line buffer serves every nesting level, and each
// open list keeps its own handle and offset.  Traces go to standard output
// with -d; failure messages go into lib_message.
#pragma once

#include <cstdint>

#include "make/versionlib/version_number.h"

// Room for a list line (255 characters and a NUL) and for a name (80 and a NUL).
constexpr int LIST_LINE_SIZE = 256;
constexpr int LIST_NAME_SIZE = 81;

// The reader state of one open file list.
struct FileList {
  int handle;                  // the DOS layer's handle of the open list, -1 when none is open
  std::int16_t ended;          // set once the open, a seek or a read failed, or the text ended
  std::int32_t position;       // file offset of the next line
  std::int16_t kind;           // 0 not read yet (the next read starts at the top), 1 plain list, 2 snapshot
  char name[LIST_NAME_SIZE];   // the list's file name as written after "@"; empty when that was too long
};

extern std::int16_t list_depth;           // nesting depth of the running determine_ver_num, 0 between lookups
extern std::int16_t best_score;           // the best extension score seen (see determine_ver_num)
extern char missing_list[LIST_NAME_SIZE]; // the first file list that failed to open
extern char list_line[LIST_LINE_SIZE];    // the line just read, shared by every nesting level

// Turns the branch spec `spec` (upper-cased and blank-squeezed in place) into
// the version `result` for the library `library_path`.  0 when `result`
// holds a legal version; -7 for an illegal version text; -6 when a file list
// gave no legal version (or the lists nest more than four deep); -5 as -6,
// when some list on the way could not be opened (its name in missing_list).
int determine_ver_num(char* spec, const char* library_path, VerNum* result);

// The next meaningful line of `list` in `line` (room for LIST_LINE_SIZE):
// upper-cased, blank-squeezed, comments dropped, a snapshot's command line
// reduced to its file and version.  Its length (1 or more), or -1 at the end.
int next_list_line(FileList* list, char* line);

// The next raw line of `list` in `line` (room for LIST_LINE_SIZE), read with
// one seek and one read of at most 255 bytes.  Its length (0 or more), or -1
// when the list has ended or cannot be read.
int scanline(FileList* list, char* line);

// 2 when the first raw line of a list marks a snapshot ("REM " and a letter,
// or "KOVA P "), else 1.
int list_kind(const char* line);

// Reduces a processed snapshot line "...KOVA P word R rest" to its rest.  A
// line of another form is reported in lib_message and emptied.
void snapshot_line(char* line);

// Splits a file name (drive, directory, base name, extension) into its base
// name (at most 8 characters; `base` has room for 9) and its extension (at
// most 3; `ext` has room for 4), both upper-cased.
void ParseName(const char* name, char* base, char* ext);

// Tabs become blanks, runs of blanks become one, leading and trailing blanks go.
void squeeze_blanks(char* text);

// 1 when `text` begins with `prefix` (always for an empty prefix), else 0.
int begins_with(const char* prefix, const char* text);

// The position of the last ":" or "\" in `path`, or -1.
int last_sep(const char* path);

// Fills the extension buffer with NULs from the end of its text through its
// fourth byte.
void pad_ext(char* ext);

// The name of a file as this system opens it: a drive prefix such as "C:" is
// passed over, since there is one file system.
const char* without_drive(const char* name);
