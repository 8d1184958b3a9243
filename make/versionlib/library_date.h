// The time stamp of one version inside a KOVA library, for node names of the
// form LIBNAME[BRANCHSPEC]: the branch spec gives the wanted version
// (file_list.h), the library's version headers are walked in file order, and
// the date text of the version chosen becomes a DOS packed time and date.
//
// A library is a sequence of records read through qikcio.  Its first record
// is a line beginning ".V" and is a version header; the third byte "c" makes
// the other records counted, anything else makes them lines (text ends at
// Ctrl-Z).  By their second byte the other records are: V a version header;
// "." an escaped record (its first byte is dropped); B the delimiter
// settings; I, J and K a count and then that many lines, counted
// records or delimited chunks to skip; anything else a record without data.
//
// Nothing is allocated during a lookup; the buffers below are shared with
// the caller and with the file lists.  Failures leave one message in
// lib_message; when traced (dosmake's -d), every lookup reports a trace line.
//
// Errors, in all of make/versionlib: 0 (or a count) for success, -1 or
// another small negative code (the results below, those of file_list.h)
// for failure, the results in out-parameters and buffers of fixed size.
// Nothing throws and nothing is allocated.
#pragma once

#include <cstdint>

#include "make/versionlib/file_list.h"
#include "make/versionlib/qikcio.h"
#include "make/versionlib/version_number.h"

namespace dos {
class Disk;
class Messages;
}

namespace versionlib {

// Room for a name or version text (80 characters and a NUL), for a date text
// (40 and a NUL), and for a date stamp as format_date_stamp writes it.
constexpr int LIB_TEXT_SIZE = 81;
constexpr int LIB_DATE_SIZE = 41;
constexpr int DATE_STAMP_SIZE = 24;

// Results of kovadate; -5 to -7 are those of determine_ver_num (file_list.h).
constexpr int KOVA_FOUND = 0;             // the version's date stamp is in time and date
constexpr int KOVA_NOT_LIBRARY_NAME = -1;  // the name is not of the form LIBNAME[BRANCHSPEC]
constexpr int KOVA_NO_VERSION = -2;       // the version is not in the library, or has no date stamp
constexpr int KOVA_NO_LIBRARY = -3;       // the library is missing or cannot be opened
constexpr int KOVA_BAD_LIBRARY = -4;      // the file is no library, or its records are inconsistent

// The library lookups of one run.
class LibraryLookup {
 public:
  // Reads libraries and file lists through `disk`; traces (to `messages`,
  // like everything it says) when `trace`.
  LibraryLookup(dos::Disk& disk, bool trace, dos::Messages& messages);

  // The message of the last failed lookup (lib_message).
  const char* message() const { return lib_message; }
  // Empties the message: the caller has nothing to say of the lookup.
  void forget_message() { lib_message[0] = '\0'; }

  // The time stamp of the version that `name` (LIBNAME[BRANCHSPEC]) names, in
  // `time` and `date` (both 0 unless the result is KOVA_FOUND; a malformed
  // date text gives 0 and 0 too).  The reason of a failure stays in
  // lib_message.
  int kovadate(const char* name, std::uint16_t* time, std::uint16_t* date);

  // Opens the library at `path` and looks at its first block: 1 when it begins
  // like a library (at least 5 bytes, ".V"), with InpCounted set for the
  // counted encoding; else 0, with the file closed again.
  int lib_open(const char* path);

  // Reads records until `rec` holds a version header (1, with a NUL after its
  // last byte), skipping what the other records say; 0 when the walk is over:
  // at the end of the input, at a record of fewer than 2 bytes, or at an
  // escaped record that is no version header.
  int lib_next_version(PStr* rec);

  // Puts the message of result `code` for node `name` into lib_message, unless
  // the code is 0 or a message is there already.
  void lib_error_text(int code, const char* name);

 private:
  struct Walk;
  void set_message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void skip_block(unsigned char kind, int count);
  int walk_versions(Walk* w, const char* library);
  int find_version(const char* name, int open, int close, std::uint16_t* time, std::uint16_t* date);

  // The tests see and set the state below (library_date_test.cpp).
  friend struct LibraryLookupState;

  char lib_message[LIB_MESSAGE_SIZE] = {};      // the message of the last failed lookup
  char lib_path[LIB_TEXT_SIZE] = {};            // the node name, upper-cased, split by NULs into library name and branch spec
  char lib_version_text[LIB_TEXT_SIZE] = {};    // the wanted version as text, or the branch spec when it gave none
  char lib_found_text[LIB_TEXT_SIZE] = {};      // the version found, as text
  std::int16_t lib_first_record = 1;            // set: the next record read is the library's first

  // The record reader's settings: the delimiter settings that one library
  // sets stay in force for the next library read, as they always have.
  RecordSettings record_settings;
  RecordReader reader;  // reads the libraries, one at a time
  FileLists lists;      // determines versions through file lists

  dos::Disk& disk_;
  bool trace_;
  dos::Messages& messages_;
};

// Takes the version number and the date text out of a version header.
// `candidate` holds the number of the last single-number header on entry:
// without a number of its own the header is the one after it.  `header_date`
// (room for LIB_DATE_SIZE) gets the date word, with "/" made "," after the
// year.  A header of 3 characters or fewer changes neither.
void parse_ver_header(const char* text, VerNum* candidate, char* header_date);

// Converts a date text such as "22-Jan-89,17:11:16" into the packed words;
// both are 0 when the text is malformed.
void parse_date_stamp(const char* text, std::uint16_t* time, std::uint16_t* date);

// Writes the packed words as "month/day/year,hour:minutes:seconds" into
// `out` (room for DATE_STAMP_SIZE).
void format_date_stamp(std::uint16_t time, std::uint16_t date, char* out);

}  // namespace versionlib
