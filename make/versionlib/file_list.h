// Version determination: a branch spec is a version text (3.2.1, 2.*) or
// "@" and the name of a file list, a DOS text file that names the version of
// each file of a project.  A plain list holds lines "FILE VERSIONSPEC" and
// "@OTHERLIST"; a snapshot is a batch file of REM lines and KOVA command
// lines "...KOVA P word R FILE VERSIONSPEC".  Lists may name lists, four
// deep at most.  Of the lines that name the library's file, the one whose
// extension is closest to the library's wins.
//
// Nothing is allocated: one line buffer serves every nesting level, and each
// open list keeps its own handle, offset and bytes read ahead.  Traces go to
// standard output when asked for (dosmake's -d); failure messages go into
// the library lookup's message buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "make/versionlib/version_number.h"

namespace dos {
class Disk;
class Messages;
}

namespace versionlib {

// Room for a list line (255 characters and a NUL) and for a name (80 and a NUL).
constexpr int LIST_LINE_SIZE = 256;
constexpr int LIST_NAME_SIZE = 81;

// The reader state of one open file list.
struct FileList {
  int handle;                  // the disk's handle of the open list, -1 when none is open
  std::int16_t ended;          // set once the open, a seek or a read failed, or the text ended
  std::int32_t position;       // file offset of the next line
  std::int16_t kind;           // 0 not read yet (the next read starts at the top), 1 plain list, 2 snapshot
  char name[LIST_NAME_SIZE];   // the list's file name as written after "@"; empty when that was too long
  // The bytes read ahead from `read_from` on (a line is taken from them
  // without a seek and a read of its own); `read_ahead` is 0 when none are,
  // and `read_all` says that they run to the end of the file.
  std::int32_t read_from;
  std::int32_t read_ahead;
  bool read_all;
  char ahead[2048];
};

// Results of determine_ver_num below 0 (kovadate passes them on).
constexpr int VER_LIST_MISSING = -5;    // as VER_NOT_IN_LIST, when a list on the way could not be opened
constexpr int VER_NOT_IN_LIST = -6;     // no file list gave a legal version, or lists nest too deep
constexpr int VER_ILLEGAL_TEXT = -7;    // the branch spec is no legal version text

// Room for the message of a failed library lookup: 255 characters and a NUL.
constexpr int LIB_MESSAGE_SIZE = 256;

// The file lists of one library lookup at a time, and what a lookup
// through them leaves behind.
class FileLists {
 public:
  // Opens lists through `disk`; traces when `trace`; failure messages go
  // into `message` (room for LIB_MESSAGE_SIZE), the library lookup's buffer.
  FileLists(dos::Disk& disk, bool trace, char* message, dos::Messages& messages);
  ~FileLists();
  FileLists(const FileLists&) = delete;
  FileLists& operator=(const FileLists&) = delete;

  std::int16_t list_depth = 0;          // nesting depth of the running determine_ver_num, 0 between lookups
  std::int16_t best_score = -1;         // the best extension score seen (see determine_ver_num)
  char missing_list[LIST_NAME_SIZE] = {};  // the first file list that failed to open
  char list_line[LIST_LINE_SIZE] = {};  // the line just read, shared by every nesting level

  // Turns the branch spec `spec` (upper-cased and blank-squeezed in place) into
  // the version `result` for the library `library_path`.  0 when `result`
  // holds a legal version; VER_ILLEGAL_TEXT, VER_NOT_IN_LIST (also when the
  // lists nest more than four deep) or VER_LIST_MISSING (the list's name in
  // missing_list) otherwise.
  int determine_ver_num(char* spec, const char* library_path, VerNum* result);

  // The next meaningful line of `list` in `line` (room for LIST_LINE_SIZE):
  // upper-cased, blank-squeezed, comments dropped, a snapshot's command line
  // reduced to its file and version.  Its length (1 or more), or -1 at the end.
  int next_list_line(FileList* list, char* line);

  // The next raw line of `list` in `line` (room for LIST_LINE_SIZE), read with
  // one seek and one read of at most 255 bytes.  Its length (0 or more), or -1
  // when the list has ended or cannot be read (a list that is no regular file
  // cannot be read).
  int scanline(FileList* list, char* line);

  // Reduces a processed snapshot line "...KOVA P word R rest" to its rest.  A
  // line of another form is reported in the message buffer and emptied.
  void snapshot_line(char* line);

  // Splits a file name (drive, directory, base name, extension) into its base
  // name (at most 8 characters; `base` has room for 9) and its extension (at
  // most 3; `ext` has room for 4), both upper-cased.  Traced.
  void ParseName(const char* name, char* base, char* ext);

 private:
  struct NestedOutcome;
  // Formats before, "text" and after into the message buffer.
  void quote_into_message(const char* before, const char* text, const char* after);
  void match_line(char* line, const char* base, const char* ext, char* taken);
  const NestedOutcome* recorded_outcome(const char* spec) const;
  void nested_determination(char* spec, const char* library_path, VerNum* result);
  int result_code(const VerNum& result) const;

  dos::Disk& disk_;
  bool trace_;
  char* message_;
  dos::Messages& messages_;  // traces and internal errors
  long messages_written_ = 0;  // messages this object has put into the buffer
  // Outcomes of nested determinations within the running lookup.
  static constexpr std::size_t kNestedOutcomes = 64;
  std::vector<NestedOutcome> nested_outcomes_;
};

// 2 when the first raw line of a list marks a snapshot ("REM " and a letter,
// or "KOVA P "), else 1.
int list_kind(const char* line);

// Tabs become blanks, runs of blanks become one, leading and trailing blanks go.
void squeeze_blanks(char* text);

// 1 when `text` begins with `prefix` (always for an empty prefix), else 0.
int begins_with(const char* prefix, const char* text);

// The position of the last ":", "\" or "/" in `path`, or -1.
int last_sep(const char* path);

// Fills the extension buffer with NULs from the end of its text through its
// fourth byte.
void pad_ext(char* ext);

// The name of a file as this system opens it: a drive prefix such as "C:" is
// passed over, since there is one file system.
const char* without_drive(const char* name);

}  // namespace versionlib
