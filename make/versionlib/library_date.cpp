#include "make/versionlib/library_date.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos/dos_time.h"
#include "dos/disk.h"
#include "dos/messages.h"
#include "make/versionlib/lib_strings.h"
#include "text/ascii.h"
#include "text/decimal.h"

namespace versionlib {
namespace {

// The longest node name looked up: it must fit lib_path whole.
constexpr int kNameMax = LIB_TEXT_SIZE - 1;
// How much of a date text parse_date_stamp reads.
constexpr int kDateTextMax = 20;
// Numbers are read up to this size; larger ones are out of every range.
constexpr long kNumberLimit = 1000000;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A decimal number as the standard conversion reads it (0 without digits),
// held at kNumberLimit or its negative.
long decimal_value(const char* text) { return text::held_at(text::scan_decimal(text), kNumberLimit); }

// The count of an I, J or K record, as a 16-bit number: one too large for
// that is held at its largest value either way.
int block_count(const char* text) {
  long n = decimal_value(text);
  if (n > INT16_MAX) return INT16_MAX;
  if (n < INT16_MIN) return INT16_MIN;
  return static_cast<int>(n);
}

// Ends the record with a NUL after its last byte.
void terminate(PStr* rec) { rec->s[rec->s[0] + 1] = '\0'; }

}  // namespace

LibraryLookup::LibraryLookup(dos::Disk& disk, bool trace, dos::Messages& messages)
    : reader(disk, record_settings, messages),
      lists(disk, trace, lib_message, messages),
      disk_(disk),
      trace_(trace),
      messages_(messages) {}

// Formats a message into lib_message, replacing what it held, never past
// its end.
void LibraryLookup::set_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(lib_message, sizeof lib_message, format, args);
  va_end(args);
}

// Skips the `count` records of an I (lines), J (counted records) or K
// (delimited chunks) block, whatever the encoding of the library.  A
// negative count skips to the end of the file.
void LibraryLookup::skip_block(unsigned char kind, int count) {
  PStr skipped;
  for (int i = 0; count < 0 || i < count; ++i) {
    if (kind == 'I')
      reader.InpReadLine(&skipped);
    else if (kind == 'J')
      reader.InpReadCounted(&skipped);
    else
      reader.InpReadDelimited(&skipped);
    if (reader.at_end()) return;  // every further read would deliver nothing
  }
}

// The state of one walk over the version headers.
struct LibraryLookup::Walk {
  VerNum wanted;                     // the version the branch spec names
  VerNum candidate;                  // the number of the header just read
  VerNum last_trunk;                 // the number of the last single-number header
  VerNum found;                      // the last ancestor met, or the wanted version
  VerNum previous;                   // found before its last change
  char header_date[LIB_DATE_SIZE];   // the date text of candidate
  char found_date[LIB_DATE_SIZE];    // the date text of found
  char previous_date[LIB_DATE_SIZE]; // the date text of previous
};

// Walks the headers of the open library; 0, or -4 with its message when the
// records are inconsistent.
int LibraryLookup::walk_versions(Walk* w, const char* library) {
  PStr rec;
  for (;;) {
    if (!lib_next_version(&rec)) break;
    w->candidate = w->last_trunk;
    parse_ver_header(reinterpret_cast<const char*>(rec.s + 1), &w->candidate, w->header_date);
    if (w->candidate.comp[1] == 0) w->last_trunk = w->candidate;
    int t = test_ver(w->wanted, w->candidate, messages_);
    if (t == 1 || t == 2) {
      w->previous = w->found;
      w->found = w->candidate;
      bounded_copy(w->previous_date, w->found_date, LIB_DATE_SIZE - 1);
      bounded_copy(w->found_date, w->header_date, LIB_DATE_SIZE - 1);
      if (t == 2) return 0;
    } else if (t == 0) {
      set_message("KOVA library format error (2), file \"%s\"", library);
      return KOVA_BAD_LIBRARY;
    }
  }
  // The walk stopped before the end of the file, or the record reader ended
  // the input at a record it could not read: either way what follows is
  // unknown, and the last ancestor met must not decide.
  if (!reader.at_end() || reader.malformed()) {
    set_message("KOVA library format error (1), file \"%s\"", library);
    return KOVA_BAD_LIBRARY;
  }
  return 0;
}

// Steps of kovadate for a name of the library form whose last "[" is at
// `open` and whose final "]" is at `close`.
int LibraryLookup::find_version(const char* name, int open, int close, std::uint16_t* time, std::uint16_t* date) {
  bounded_copy(lib_path, name, kNameMax);
  text::upcase(lib_path);
  lib_path[open] = '\0';
  lib_path[close] = '\0';
  char* spec = lib_path + open + 1;
  const char* file = without_drive(lib_path);

  Walk w;
  ver_clear(&w.candidate);
  ver_clear(&w.last_trunk);
  ver_clear(&w.found);
  ver_clear(&w.previous);

  if (!disk_.stamp_of(file)) {
    set_message("KOVA library file not found: \"%s\"", lib_path);
    return KOVA_NO_LIBRARY;
  }
  int result = lists.determine_ver_num(spec, lib_path, &w.wanted);
  if (result < 0) {
    bounded_copy(lib_version_text, spec, LIB_TEXT_SIZE - 1);
    return result;
  }
  ver_format(w.wanted, lib_version_text);
  int last = ver_last(w.wanted);
  bool star_minus_one = w.wanted.comp[last] == VER_STAR_MINUS1;
  w.header_date[0] = w.found_date[0] = w.previous_date[0] = '\0';

  if (!lib_open(file)) {
    if (!reader.InpOpen(file)) {
      set_message("KOVA library file could not be opened: \"%s\"\n", lib_path);
      return KOVA_NO_LIBRARY;
    }
    set_message("File %s is not a KOVA library", lib_path);
    reader.InpClose();
    return KOVA_BAD_LIBRARY;
  }
  result = walk_versions(&w, lib_path);
  reader.InpClose();
  if (result != 0) return result;

  if (star_minus_one) {
    w.found = w.previous;
    bounded_copy(w.found_date, w.previous_date, LIB_DATE_SIZE - 1);
    w.wanted.comp[last] = VER_STAR;
  }
  ver_format(w.found, lib_found_text);
  if (w.found.comp[0] == 0 || !ver_matches(w.wanted, w.found, messages_)) {
    set_message("Version %s not found in %s (last ancestor found is %s)",
                  lib_version_text, lib_path, lib_found_text);
    return KOVA_NO_VERSION;
  }
  if (!w.found_date[0]) {
    set_message("Version %s in %s has no date-stamp", lib_found_text, lib_path);
    return KOVA_NO_VERSION;
  }
  parse_date_stamp(w.found_date, time, date);
  return KOVA_FOUND;
}

int LibraryLookup::kovadate(const char* name, std::uint16_t* time, std::uint16_t* date) {
  lib_message[0] = '\0';
  lib_version_text[0] = '\0';
  lists.missing_list[0] = '\0';
  lib_found_text[0] = '\0';
  *time = 0;
  *date = 0;
  int result = KOVA_NOT_LIBRARY_NAME;

  // A name longer than lib_path holds is refused rather than cut: a cut name
  // would name another library or branch spec.
  int length = static_cast<int>(std::strlen(name));
  int open = last_char_pos('[', name);
  if (length >= 4 && length <= kNameMax && name[length - 1] == ']' && open >= 1)
    result = find_version(name, open, length - 1, time, date);

  if (trace_) {
    char stamp[DATE_STAMP_SIZE];
    format_date_stamp(*time, *date, stamp);
    messages_.report(" kovadate(%s) = %d, with date/time = %s\n", name, result, stamp);
  }
  lib_error_text(result, name);
  return result;
}

int LibraryLookup::lib_open(const char* path) {
  lib_first_record = 1;
  record_settings.InpCounted = 1;  // the first refill neither cuts at a Ctrl-Z nor skips a LF
  if (!reader.InpOpen(path)) return 0;
  reader.InpFill();
  const InpBuffer& buffer = reader.buffer();
  if (buffer.size < 5 || buffer.data[0] != '.' || buffer.data[1] != 'V') {
    reader.InpClose();
    return 0;
  }
  record_settings.InpCounted = buffer.data[2] == 'c';
  if (!record_settings.InpCounted) reader.cut_buffer_at_eof_mark();
  return 1;
}

int LibraryLookup::lib_next_version(PStr* rec) {
  rec->s[0] = 0;
  rec->s[1] = '\0';
  if (reader.at_end()) return 0;
  if (lib_first_record) {
    reader.InpReadLine(rec);
    terminate(rec);
    lib_first_record = 0;
    return rec->s[0] > 1 && rec->s[2] == 'V';
  }
  for (;;) {
    if (record_settings.InpCounted)
      reader.InpReadCounted(rec);
    else
      reader.InpReadLine(rec);
    terminate(rec);
    if (rec->s[0] < 2) return 0;
    switch (rec->s[2]) {
      case 'V':
        return 1;
      case '.':
        pstr_delete(rec, 1, 1);
        return rec->s[2] == 'V';
      case 'B':
        pstr_delete(rec, 1, 2);
        reader.InpSetDelims(*rec);
        break;
      case 'I':
      case 'J':
      case 'K':
        skip_block(rec->s[2], block_count(reinterpret_cast<const char*>(rec->s + 3)));
        break;
      default:
        break;
    }
    if (reader.at_end()) return 0;
  }
}

void parse_ver_header(const char* text, VerNum* candidate, char* header_date) {
  if (std::strlen(text) <= 3) return;
  char field[LIB_DATE_SIZE];
  get_field(',', ' ', text, 2, field);
  if (field[0])
    ver_parse(field, candidate);
  else
    ver_next(candidate);

  get_field(' ', '\r', text, 2, field);
  bounded_copy(header_date, field, LIB_DATE_SIZE - 1);
  int quote = char_pos('`', header_date);
  if (quote >= 1) header_date[quote - 1] = '\0';
  int n = static_cast<int>(std::strlen(header_date));
  if (n >= 7) {
    if (n > 9 && header_date[2] == '-' && header_date[9] == '/')
      header_date[9] = ',';
    else if (n > 8 && header_date[1] == '-' && header_date[8] == '/')
      header_date[8] = ',';
  }
}

void parse_date_stamp(const char* text, std::uint16_t* time, std::uint16_t* date) {
  *time = 0;
  *date = 0;
  if (!text[0]) return;
  char copy[kDateTextMax + 1];
  bounded_copy(copy, text, kDateTextMax);

  unsigned date_word = 0;
  const char* time_part = copy;
  int dash = char_pos('-', copy);
  if (dash >= 0) {
    if (dash < 1 || dash > 2) return;
    long day = decimal_value(copy);
    if (day < 1 || day > 31) return;
    const char* month_text = copy + dash + 1;
    int month = 0;
    for (int m = 0; m < 12 && month == 0; ++m)
      if (std::strncmp(month_text, kMonths[m], 3) == 0 && month_text[3] == '-') month = m + 1;
    if (month == 0) return;
    const char* year_text = month_text + 4;
    long year = decimal_value(year_text);
    if (year < 1900) year += 1900;
    if (year < 1980 || year > 2079) return;
    date_word = dos::pack_date(static_cast<int>(year), month, static_cast<int>(day));
    int comma = char_pos(',', year_text);
    time_part = comma >= 0 ? year_text + comma + 1 : year_text;
  }

  unsigned time_word = 0;
  int colon = char_pos(':', time_part);
  if (colon >= 0) {
    if (colon < 1 || colon > 2) return;
    long hour = decimal_value(time_part);
    if (hour < 0 || hour > 23) return;
    const char* minute_text = time_part + colon + 1;
    long minute = decimal_value(minute_text);
    if (minute < 0 || minute > 59) return;
    time_word = dos::pack_clock(static_cast<int>(hour), static_cast<int>(minute), 0);
    int second_colon = char_pos(':', minute_text);
    if (second_colon >= 0) {
      long second = decimal_value(minute_text + second_colon + 1);
      if (second < 0 || second > 59) return;
      time_word = dos::pack_clock(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second));
    }
  }
  *time = static_cast<std::uint16_t>(time_word);
  *date = static_cast<std::uint16_t>(date_word);
}

void format_date_stamp(std::uint16_t time, std::uint16_t date, char* out) {
  int month = (date >> 5) & 15;
  int day = date & 31;
  int year = 80 + ((date >> 9) & 127);
  if (year > 99) year += 1900;
  int hour = (time >> 11) & 31;
  int minute = (time >> 5) & 63;
  int second = (time & 31) * 2;
  std::snprintf(out, DATE_STAMP_SIZE, "%d/%d/%d,%d:%02d:%02d", month, day, year, hour, minute, second);
}

void LibraryLookup::lib_error_text(int code, const char* name) {
  if (code == 0 || lib_message[0]) return;
  switch (code) {
    case KOVA_NOT_LIBRARY_NAME:
      set_message("\"%s\" does not look like LIBNAME[BRANCHSPEC]", name);
      break;
    case VER_LIST_MISSING:
      set_message("File list not found: \"%s\"", lists.missing_list);
      break;
    case VER_NOT_IN_LIST:
      // lib_version_text holds "@" and the list name here.
      set_message("Version number for %s not specified in %s", lib_path,
                    lib_version_text[0] ? lib_version_text + 1 : lib_version_text);
      break;
    case VER_ILLEGAL_TEXT:
      set_message("Illegal version number: \"%s\"", lib_version_text);
      break;
    default:
      set_message("ERR: Unknown error: %d", code);
      break;
  }
}

}  // namespace versionlib
