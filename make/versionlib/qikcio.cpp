#include "make/versionlib/qikcio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/disk.h"
#include "dos/messages.h"

namespace versionlib {
namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char CTRL_Z = 26;
constexpr unsigned char BLANK = 32;

// The longest record a PStr holds.
constexpr int kRecordMax = 255;

using Check = RecordReader::Check;
constexpr Check kContinueOnEntry{"(InpBuf.next == InpBuf.size) && (copylen > 0)", 271};
constexpr Check kContinueAfterRefill{"InpEOF == (InpBuf.next >= InpBuf.size)", 273};
constexpr Check kDelimitedBeforeRead{"! InpEOF", 318};

}  // namespace

void RecordReader::check(bool holds, const Check& what) {
  if (holds) return;
  messages_.diagnose("Assertion failed: %s, file %s, line %d\n", what.condition, "qikcio", what.line);
  messages_.diagnose("Abnormal program termination\r\n");
  std::exit(3);
}

void RecordReader::format_error() { messages_.report(" File format error\n\n"); }

void RecordReader::end_input() {
  InpEOF = 1;
  InpBuf.next = 1;
  InpBuf.size = 1;
}

// A minimum of 0 would start the delimiter search one byte before the chunk,
// so it reads as 1; a maximum above what a record holds reads as that.
int RecordReader::chunk_min() const { return settings_.InpMinLen < 1 ? 1 : settings_.InpMinLen; }
int RecordReader::chunk_max() const { return settings_.InpMaxLen > kRecordMax ? kRecordMax : settings_.InpMaxLen; }

long RecordReader::read_block() {
  int error = 0;
  std::size_t got = disk_.read_full(handle_, InpBuf.data, INP_BLOCK_SIZE, &error);
  return error ? -1 : static_cast<long>(got);
}

int RecordReader::InpOpen(const char* path) {
  InpClose();
  InpBuf.size = 0;
  InpBuf.next = 0;
  InpEOF = 0;
  InpMalformed = 0;
  InpPrevLast = BLANK;
  InpBuf.data[INP_BLOCK_SIZE] = BLANK;  // the guard
  skipped_split_lf_ = false;
  handle_ = disk_.open_regular(path);
  if (handle_ < 0) {
    InpEOF = 1;
    return 0;
  }
  return 1;
}

void RecordReader::InpClose() {
  if (handle_ >= 0) disk_.close(handle_);
  handle_ = -1;
}

void RecordReader::InpFill() {
  skipped_split_lf_ = false;
  if (!InpEOF) {
    InpPrevLast = BLANK;
    if (InpBuf.size == INP_BLOCK_SIZE)
      InpPrevLast = InpBuf.data[INP_BLOCK_SIZE - 1];
    else if (InpBuf.next > 0)
      InpEOF = 1;  // a short block has been used up: it was the last
  }
  if (!InpEOF) {
    long got = read_block();
    if (got < 0) {
      messages_.report(" read error\n\n");
      got = 0;
    }
    InpBuf.size = static_cast<std::int16_t>(got);
    InpBuf.next = 0;
    if (!settings_.InpCounted) {
      cut_at_eof_mark(InpBuf.data, &InpBuf.size);
      if (InpPrevLast == CR && InpBuf.size > 0 && InpBuf.data[0] == LF) {
        InpBuf.next = 1;
        skipped_split_lf_ = true;
      }
    }
    if (InpBuf.next >= InpBuf.size) InpEOF = 1;
  }
  if (InpEOF) {
    InpBuf.size = 1;
    InpBuf.next = 1;
  }
}

void RecordReader::InpReadLine(PStr* rec) {
  if (InpBuf.next >= InpBuf.size) InpFill();
  if (InpEOF) {
    rec->s[0] = 0;
    return;
  }
  std::int16_t length, advance;
  find_line_end(InpBuf.data + InpBuf.next, static_cast<std::int16_t>(unread()), &length, &advance);
  if (length == kRecordMax) advance = kRecordMax;  // the line end waits for the next record
  std::memcpy(rec->s + 1, InpBuf.data + InpBuf.next, static_cast<std::size_t>(length));
  InpBuf.next = static_cast<std::int16_t>(InpBuf.next + advance);
  rec->s[0] = static_cast<unsigned char>(length);
  if (advance != length || unread() > 0 || length == kRecordMax) return;

  // The line runs into the end of the block: continue it in the next one.
  InpFill();
  if (InpEOF) {
    InpEOF = 0;  // a last line without CR; the next read finds the end again
    return;
  }
  std::int16_t length2, advance2;
  find_line_end(InpBuf.data + InpBuf.next, static_cast<std::int16_t>(unread()), &length2, &advance2);
  if (length + length2 >= kRecordMax) {
    length2 = static_cast<std::int16_t>(kRecordMax - length);
    advance2 = length2;
  }
  std::memcpy(rec->s + 1 + length, InpBuf.data + InpBuf.next, static_cast<std::size_t>(length2));
  InpBuf.next = static_cast<std::int16_t>(InpBuf.next + advance2);
  rec->s[0] = static_cast<unsigned char>(length + length2);
}

std::int16_t RecordReader::InpReadBytes(std::int16_t count, unsigned char* dest) {
  if (InpBuf.next >= InpBuf.size) InpFill();
  if (InpEOF || count <= 0) return 0;
  int first = count < unread() ? count : unread();
  std::memcpy(dest, InpBuf.data + InpBuf.next, static_cast<std::size_t>(first));
  InpBuf.next = static_cast<std::int16_t>(InpBuf.next + first);
  if (first == count) return count;

  InpFill();
  InpEOF = 0;
  int rest = count - first;
  if (unread() < rest) {
    format_error();
    InpEOF = 1;
    rest = unread();
  }
  std::memcpy(dest + first, InpBuf.data + InpBuf.next, static_cast<std::size_t>(rest));
  InpBuf.next = static_cast<std::int16_t>(InpBuf.next + rest);
  return static_cast<std::int16_t>(first + rest);
}

void RecordReader::InpReadCounted(PStr* rec) {
  if (InpReadBytes(1, rec->s) != 1) {
    rec->s[0] = 0;
    return;
  }
  std::int16_t want = rec->s[0];
  std::int16_t got = InpReadBytes(want, rec->s + 1);
  if (got != want) {
    messages_.report("File format error\n\n");
    InpEOF = 1;
    rec->s[0] = static_cast<unsigned char>(got);
  }
}

void RecordReader::InpSetDelims(const PStr& delim) {
  if (delim.s[0] < 2) {
    // Too short to hold both chunk lengths: the chunks that follow cannot be
    // told apart, so the file is malformed from here on.  Say so and end the
    // input, as for a record cut short; the settings in force stay.
    format_error();
    end_input();
    InpMalformed = 1;
    return;
  }
  settings_.InpMinLen = delim.s[1];
  settings_.InpMaxLen = delim.s[2];
  std::memset(settings_.InpDelims, 0, sizeof settings_.InpDelims);
  for (int i = 3; i <= delim.s[0]; ++i) settings_.InpDelims[delim.s[i]] = true;
}

void RecordReader::InpReadDelimited(PStr* rec) {
  if (InpBuf.next >= InpBuf.size) {
    InpFill();
    if (InpEOF) {
      rec->s[0] = 0;
      return;
    }
  }
  check(!InpEOF, kDelimitedBeforeRead);

  int copylen = chunk_max();
  int search_end = InpBuf.next + copylen - 2;
  bool split = false;
  if (unread() < copylen) {
    copylen = unread();
    search_end = InpBuf.size - 1;
    split = true;
  }
  if (copylen <= 0) {
    // A maximum length of 0 (or less): no chunk can be read, and skipping
    // none would leave the file where it is.  The file is malformed: say so
    // and end the input.
    format_error();
    end_input();
    InpMalformed = 1;
    rec->s[0] = 0;
    return;
  }
  for (int i = InpBuf.next + chunk_min() - 1; i <= search_end; ++i) {
    if (settings_.InpDelims[InpBuf.data[i]]) {
      copylen = i - InpBuf.next + 1;
      split = false;
      break;
    }
  }
  rec->s[0] = static_cast<unsigned char>(copylen);
  std::memcpy(rec->s + 1, InpBuf.data + InpBuf.next, static_cast<std::size_t>(copylen));
  InpBuf.next = static_cast<std::int16_t>(InpBuf.next + copylen);
  if (split) InpContinueDelimited(rec);
}

void RecordReader::InpContinueDelimited(PStr* rec) {
  int have = rec->s[0];
  check(InpBuf.next == InpBuf.size && have > 0, kContinueOnEntry);
  InpFill();
  check(InpEOF == (InpBuf.next >= InpBuf.size), kContinueAfterRefill);
  if (skipped_split_lf_) {
    // The refill skipped a LF as the rest of a line end, but the CR before it
    // is the last byte of this chunk's first part: it ended no line, and the
    // LF is chunk data as well.  Take it back, so that the chunk reads as it
    // would wherever the blocks meet.
    InpEOF = 0;
    InpBuf.next = 0;
  }
  if (!InpEOF) {
    int n = chunk_max() - have;
    if (n > InpBuf.size) n = InpBuf.size;
    if (n < 0) n = 0;
    int from = have < chunk_min() ? chunk_min() - have - 1 : 0;
    for (int i = from; i <= n - 2; ++i) {
      if (settings_.InpDelims[InpBuf.data[i]]) {
        n = i + 1;
        break;
      }
    }
    std::memcpy(rec->s + 1 + have, InpBuf.data, static_cast<std::size_t>(n));
    rec->s[0] = static_cast<unsigned char>(have + n);
    InpBuf.next = static_cast<std::int16_t>(n);
  }
  InpEOF = 0;  // what came before the end is delivered; the next read finds the end again
}

void pstr_delete(PStr* rec, int position, int count) {
  int length = rec->s[0];
  if (position < 1 || position > length || count <= 0) return;
  if (count > length - position + 1) count = length - position + 1;
  // Move s[position + count] to s[length + 1], the byte after the record.
  std::memmove(rec->s + position, rec->s + position + count, static_cast<std::size_t>(length - position - count + 2));
  rec->s[0] = static_cast<unsigned char>(length - count);
}

void find_line_end(const unsigned char* bytes, std::int16_t count, std::int16_t* length, std::int16_t* advance) {
  int m = (count >= 0 && count <= kRecordMax) ? count : kRecordMax;
  for (int k = 0; k <= m; ++k) {
    if (bytes[k] == CR) {
      *length = static_cast<std::int16_t>(k);
      *advance = static_cast<std::int16_t>(bytes[k + 1] == LF ? k + 2 : k + 1);
      return;
    }
  }
  *length = static_cast<std::int16_t>(m);
  *advance = static_cast<std::int16_t>(m);
}

void cut_at_eof_mark(const unsigned char* bytes, std::int16_t* count) {
  if (*count <= 0) return;
  const void* mark = std::memchr(bytes, CTRL_Z, static_cast<std::size_t>(*count));
  if (mark) *count = static_cast<std::int16_t>(static_cast<const unsigned char*>(mark) - bytes);
}

}  // namespace versionlib
