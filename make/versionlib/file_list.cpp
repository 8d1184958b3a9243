#include "make/versionlib/file_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/disk.h"
#include "dos/messages.h"
#include "make/versionlib/lib_strings.h"
#include "make/versionlib/qikcio.h"
#include "text/ascii.h"

namespace versionlib {
namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// The longest raw line one read takes.
constexpr int kLineMax = LIST_LINE_SIZE - 1;
// The deepest nesting at which a list is still read (four lists in a chain).
constexpr int kDeepestList = 3;
// The longest taken text: the version spec of the best line so far.  A
// matching line whose spec is longer is refused (see match_line).
constexpr int kTakenMax = 81;
// Room for a base name and for an extension (three characters, padded to four bytes).
constexpr int kBaseSize = 9;
constexpr int kExtSize = 4;

// The bytes of the list from `position` on, at least one more than a line
// takes when the file has them: read ahead of the lines, so that a line
// costs no seek and read of its own.  Null when the seek failed; *count is
// how many there are (0 at the end, or when the read failed).
const char* bytes_at(dos::Disk& disk, FileList* list, std::int32_t position, long* count) {
  std::int32_t end = list->read_from + list->read_ahead;
  bool held = list->read_ahead > 0 && position >= list->read_from && position <= end &&
              (list->read_all || end - position > kLineMax);
  if (!held) {
    list->read_ahead = 0;
    if (!disk.seek(list->handle, position)) return nullptr;
    long got = disk.read(list->handle, list->ahead, sizeof list->ahead);
    list->read_from = position;
    list->read_ahead = static_cast<std::int32_t>(got < 0 ? 0 : got);
    list->read_all = got < static_cast<long>(sizeof list->ahead);
    end = position + list->read_ahead;
  }
  *count = end - position;
  return list->ahead + (position - list->read_from);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// A quoted list line can be longer than the message buffer holds: then the
// line is cut and ends in "...", so that the fixed text around it stays whole.
void FileLists::quote_into_message(const char* before, const char* text, const char* after) {
  ++messages_written_;
  int room = LIB_MESSAGE_SIZE - 1 - static_cast<int>(std::strlen(before) + std::strlen(after));
  int length = static_cast<int>(std::strlen(text));
  if (length <= room)
    std::snprintf(message_, LIB_MESSAGE_SIZE, "%s%s%s", before, text, after);
  else
    std::snprintf(message_, LIB_MESSAGE_SIZE, "%s%.*s...%s", before, room - 3, text, after);
}

// Matching of one list line against the library's base name and extension:
// the line must name the library's base name; its score is the number of
// extension positions that agree (a missing character counts as NUL).  A
// line that scores at least best_score gives the taken text.
void FileLists::match_line(char* line, const char* base, const char* ext, char* taken) {
  if (!begins_with(base, line)) return;
  int blank = char_pos(' ', line);
  if (blank < 1) return;
  char line_base[kBaseSize], line_ext[kExtSize];
  line[blank] = '\0';
  ParseName(line, line_base, line_ext);
  line[blank] = ' ';
  pad_ext(line_ext);
  if (std::strcmp(line_base, base) != 0) return;
  int score = 0;
  for (int i = 0; i < 3; ++i)
    if (ext[i] == line_ext[i]) ++score;
  // A spec longer than the taken text holds is refused, not cut: a cut
  // version text or list name would name another version or list.  No real
  // spec comes near that length, so the line is ignored, as a line that
  // names nothing is.
  const char* rest = line + blank + 1;
  if (static_cast<int>(std::strlen(rest)) > kTakenMax) return;
  if (score >= best_score) {
    best_score = static_cast<std::int16_t>(score);
    bounded_copy(taken, rest, kTakenMax);
  }
}

// A list that names another list on many lines is read again for each of
// them, and each of those readings reads its own nested lists again: a list
// naming itself on k lines costs about k^4 list readings before the nesting
// limit stops it.  Within one lookup, though, a nested determination reads
// the same files the same way whenever it starts from the same state: its
// result record is cleared when it starts, and what it leaves behind is the
// result, best_score, missing_list and perhaps a message in lib_message.
// So, within a lookup and without -d (whose traces show every reading),
// a nested determination that starts from a state met before takes the
// outcome recorded then instead of reading the lists again.  The table is
// fixed; when it is full, determinations are simply carried out.
struct FileLists::NestedOutcome {
  // The state it started from.
  char spec[LIST_LINE_SIZE];
  std::int16_t depth;
  std::int16_t best_in;
  char missing_in[LIST_NAME_SIZE];
  // What it left.
  VerNum result;
  std::int16_t best_out;
  char missing_out[LIST_NAME_SIZE];
  bool wrote_message;
  char message[LIB_MESSAGE_SIZE];
};

FileLists::FileLists(dos::Disk& disk, bool trace, char* message, dos::Messages& messages)
    : disk_(disk), trace_(trace), message_(message), messages_(messages) {}

FileLists::~FileLists() = default;

const FileLists::NestedOutcome* FileLists::recorded_outcome(const char* spec) const {
  for (const NestedOutcome& o : nested_outcomes_) {
    if (o.depth == list_depth && o.best_in == best_score && std::strcmp(o.spec, spec) == 0 &&
        std::strcmp(o.missing_in, missing_list) == 0)
      return &o;
  }
  return nullptr;
}

// A nested determination for `spec` (at the already raised list_depth),
// carried out or taken from the table.
void FileLists::nested_determination(char* spec, const char* library_path, VerNum* result) {
  if (trace_) {
    determine_ver_num(spec, library_path, result);
    return;
  }
  // The branch spec in the form the determination will give it.
  char key[LIST_LINE_SIZE];
  bounded_copy(key, spec, LIST_LINE_SIZE - 1);
  text::upcase(key);
  squeeze_blanks(key);
  if (const NestedOutcome* o = recorded_outcome(key)) {
    std::strcpy(spec, key);
    *result = o->result;
    best_score = o->best_out;
    std::strcpy(missing_list, o->missing_out);
    if (o->wrote_message) std::strcpy(message_, o->message);
    return;
  }
  NestedOutcome o;
  std::strcpy(o.spec, key);
  o.depth = list_depth;
  o.best_in = best_score;
  std::strcpy(o.missing_in, missing_list);
  long messages_before = messages_written_;
  determine_ver_num(spec, library_path, result);
  if (nested_outcomes_.size() == kNestedOutcomes) return;
  o.result = *result;
  o.best_out = best_score;
  std::strcpy(o.missing_out, missing_list);
  o.wrote_message = messages_written_ != messages_before;
  std::strcpy(o.message, message_);
  nested_outcomes_.push_back(o);
}

int FileLists::result_code(const VerNum& result) const {
  if (result.comp[0] >= 1) return 0;
  return missing_list[0] ? VER_LIST_MISSING : VER_NOT_IN_LIST;
}

int FileLists::determine_ver_num(char* spec, const char* library_path, VerNum* result) {
  text::upcase(spec);
  squeeze_blanks(spec);
  if (list_depth == 0) {
    missing_list[0] = '\0';
    nested_outcomes_.clear();  // a new lookup
  }
  if (trace_) messages_.report("[%d]determine_ver_num(\"%s\", \"%s\", )\n", list_depth, spec, library_path);

  if (!begins_with("@", spec)) {
    ver_parse(spec, result);
    if (trace_) messages_.report("[%d]determine_ver_num returns (1)\n", list_depth);
    return result->comp[0] >= 1 ? 0 : VER_ILLEGAL_TEXT;
  }

  ver_clear(result);
  if (list_depth > kDeepestList) {
    quote_into_message("File lists cannot be nested > 3 deep: \"", spec, "\"");
    result->comp[0] = VER_ILLEGAL;
    if (trace_) messages_.report("[%d]determine_ver_num returns error (2)\n", list_depth);
    return VER_NOT_IN_LIST;
  }
  if (list_depth == 0) best_score = -1;

  char taken[kTakenMax + 1] = "";
  FileList list;
  list.handle = -1;
  list.ended = 0;
  list.position = 0;
  list.kind = 0;
  list.read_ahead = 0;
  // A list name is never cut: one too long for the name buffer names no list
  // that can be read, like the empty name of a lone "@".
  const char* name = spec + 1;
  bounded_copy(list.name, std::strlen(name) < sizeof list.name ? name : "", LIST_NAME_SIZE - 1);

  char base[kBaseSize], ext[kExtSize];
  ParseName(library_path, base, ext);
  pad_ext(ext);
  if (trace_) messages_.report("File list = \"%s\"\n", list.name);

  for (;;) {
    int length = next_list_line(&list, list_line);
    if (trace_) messages_.report("len=%d, line =\"%s\"\n", length, length < 0 ? "**EOF**" : list_line);
    if (length < 0) break;
    if (begins_with("@", list_line) && !begins_with("@", base)) {
      ++list_depth;
      nested_determination(list_line, library_path, result);
      --list_depth;
    } else {
      match_line(list_line, base, ext, taken);
    }
  }
  if (list.handle >= 0) {
    disk_.close(list.handle);
    list.handle = -1;
  }

  if (taken[0]) {
    std::int16_t score = best_score;
    best_score = -1;
    ++list_depth;
    missing_list[0] = '\0';
    nested_determination(taken, library_path, result);
    --list_depth;
    best_score = score;
  }
  int code = result_code(*result);
  if (trace_) messages_.report("[%d]determine_ver_num returns (3)\n", list_depth);
  return code;
}

int FileLists::next_list_line(FileList* list, char* line) {
  if (list->kind == 0) {
    if (list->handle >= 0) disk_.close(list->handle);
    list->handle = -1;
    list->ended = 0;
    list->position = 0;
    list->read_ahead = 0;
  }
  int length;
  do {
    length = scanline(list, line);
    if (list->kind == 0) list->kind = static_cast<std::int16_t>(list_kind(line));
    if (length > 0) {
      text::upcase(line);
      squeeze_blanks(line);
      // A line of blanks is empty, and empty lines are ignored: it is no
      // bad snapshot line.
      if (line[0] == '!')
        line[0] = '\0';
      else if (list->kind == 2 && line[0] != '\0') {
        if (begins_with("REM", line))
          line[0] = '\0';
        else
          snapshot_line(line);
      }
      length = static_cast<int>(std::strlen(line));
    }
  } while (length == 0);
  return length;
}

int FileLists::scanline(FileList* list, char* line) {
  line[0] = '\0';
  int length = 0;
  if (!list->ended && list->handle < 0) {
    list->handle = disk_.open_regular(without_drive(list->name));
    if (list->handle < 0) {
      list->ended = 1;
      if (!missing_list[0]) bounded_copy(missing_list, list->name, LIST_NAME_SIZE - 1);
    }
  }
  long there = 0;
  const char* bytes = list->ended ? nullptr : bytes_at(disk_, list, list->position, &there);
  if (!bytes) list->ended = 1;
  if (!list->ended) {
    long got = std::min<long>(there, kLineMax);
    std::memcpy(line, bytes, static_cast<std::size_t>(got));
    auto count = static_cast<std::int16_t>(got);
    cut_at_eof_mark(reinterpret_cast<unsigned char*>(line), &count);
    if (count <= 0) {
      list->ended = 1;
    } else {
      // The line end is found among the bytes read only: the buffer holds
      // nothing meaningful after them.
      const void* cr = std::memchr(line, CR, static_cast<std::size_t>(count));
      length = cr ? static_cast<int>(static_cast<const char*>(cr) - line) : count;
      int consumed = length;
      if (cr) {
        ++consumed;
        if (length + 1 < got) {
          if (line[length + 1] == LF) ++consumed;
        } else if (there > got && bytes[got] == LF) {  // the byte after those a line takes
          ++consumed;
        }
      }
      line[length] = '\0';
      if (length > kLineMax) {  // an internal check: a read never gives more
        messages_.report("ERR: fl/scanline\n");
        length = kLineMax;
        line[length] = '\0';
      }
      // A list too long for the offset to count ends there.
      if (list->position > INT32_MAX - consumed)
        list->ended = 1;
      else
        list->position += consumed;
    }
  }
  return list->ended ? -1 : length;
}

int list_kind(const char* line) {
  // Only a line that begins with "REM " has a fifth character to look at.
  if (begins_with("REM ", line) && is_letter(line[4])) return 2;
  if (begins_with("KOVA P ", line)) return 2;
  return 1;
}

void FileLists::snapshot_line(char* line) {
  int b = char_pos(' ', line);
  if (b >= 4 && std::strncmp(line + b - 4, "KOVA P ", 7) == 0) {
    // The line is squeezed, so a word follows the blank after "P": the blank
    // that ends it is searched from the position after its first character.
    int end = char_pos(' ', line + b + 4);
    if (end >= 0) {
      int w = b + 4 + end;
      if (line[w + 1] == 'R' && line[w + 2] == ' ') {
        std::memmove(line, line + w + 3, std::strlen(line + w + 3) + 1);
        return;
      }
    }
  }
  quote_into_message("Bad file-list/snapshot format: ", line, "\n");
  line[0] = '\0';
}

void FileLists::ParseName(const char* name, char* base, char* ext) {
  // The whole name is looked at (a list line is never longer than the copy):
  // a cut name could take its base name and extension from a directory.
  char copy[LIST_LINE_SIZE];
  bounded_copy(copy, name, LIST_LINE_SIZE - 1);
  text::upcase(copy);
  int dot = last_char_pos('.', copy);
  int sep = last_sep(copy);
  if (dot > 0 && dot > sep) {
    bounded_copy(ext, copy + dot + 1, kExtSize - 1);
    copy[dot] = '\0';
  } else {
    ext[0] = '\0';
  }
  bounded_copy(base, copy + (sep + 1), kBaseSize - 1);
  if (trace_) messages_.report("ParseName(\"%s\", name=\"%s\", ext=\"%s\"\n", name, base, ext);
}

// Runs of blanks and the words between them are found by the C library:
// every line of every list passes through here.
void squeeze_blanks(char* text) {
  static const char kBlanks[] = " \t";
  char* out = text;
  const char* in = text + std::strspn(text, kBlanks);  // no blank before the first word
  while (*in) {
    std::size_t word = std::strcspn(in, kBlanks);
    std::memmove(out, in, word);
    out += word;
    in += word;
    in += std::strspn(in, kBlanks);
    if (*in) *out++ = ' ';  // one blank between words, none after the last
  }
  *out = '\0';
}

int begins_with(const char* prefix, const char* text) {
  std::size_t n = std::strlen(prefix);
  return std::strncmp(prefix, text, n) == 0 ? 1 : 0;
}

int last_sep(const char* path) {
  int last = -1;
  for (char c : {':', '\\', '/'}) last = std::max(last, last_char_pos(c, path));
  return last;
}

void pad_ext(char* ext) {
  for (int i = static_cast<int>(std::strlen(ext)); i < kExtSize; ++i) ext[i] = '\0';
}

const char* without_drive(const char* name) {
  return is_letter(name[0]) && name[1] == ':' ? name + 2 : name;
}

}  // namespace versionlib
