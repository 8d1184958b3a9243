// Buffered record input (the module qikcio): one file at a time through one
// block buffer, handed out as lines (ended by CR), counted records (a length
// byte and that many bytes), delimited chunks (bounded by a minimum and a
// maximum length, ended by a byte of a delimiter set) or runs of raw bytes.
// Nothing is allocated.  Read and format problems are reported (as
// reports: standard output).
//
// Calling order: InpOpen, then any mixture of InpFill, the readers and
// InpSetDelims, then InpClose.  At the end of input every reader delivers an
// empty record or 0 bytes, on every further call.
#pragma once

#include <cstdint>

namespace dos {
class Disk;
class Messages;
}

namespace versionlib {

// Size of one block of the file, and of the buffer that holds it.
constexpr int INP_BLOCK_SIZE = 9216;

// A record: s[0] is its length (0 to 255), s[1] onward its bytes.  s[256]
// is room for a NUL that a caller may put after the longest record; the
// readers themselves write no NUL.
struct PStr {
  unsigned char s[257];
};

// The block buffer.  The unread bytes are data[next] to data[size - 1].
struct InpBuffer {
  std::int16_t next = 0;  // index of the next unread byte
  std::int16_t size = 0;  // number of valid bytes in data
  // The block, followed by the guard byte (data[INP_BLOCK_SIZE]), which
  // InpOpen sets to a blank: a line-end search that runs one byte past a full
  // block sees the guard and never a line end.
  unsigned char data[INP_BLOCK_SIZE + 1];
};

// The settings of the reader that outlive the file it reads: the encoding
// switch and the delimiter settings stay in force from one file to the
// next, until they are set again.  Whoever reads libraries keeps them for
// the whole run.
struct RecordSettings {
  std::int16_t InpCounted = 0;  // set: refills neither cut at Ctrl-Z nor skip the LF of a split CR LF
  std::int16_t InpMinLen = 8;   // minimum length of a delimited chunk (0 reads as 1)
  std::int16_t InpMaxLen = 20;  // maximum length of a delimited chunk (above 255 reads as 255)
  bool InpDelims[256] = {};     // the delimiter set, one flag per byte value
};

// Shortens `count` to the position of the first Ctrl-Z among the first
// `count` bytes, if there is one.
void cut_at_eof_mark(const unsigned char* bytes, std::int16_t* count);

class RecordReader {
 public:
  // An internal check: its condition as the failure message quotes it, and
  // the line number the message gives.
  struct Check {
    const char* condition;
    int line;
  };

  // Reads through `disk`, with `settings`, which outlive the reader's
  // files; says what goes wrong to `messages`.
  RecordReader(dos::Disk& disk, RecordSettings& settings, dos::Messages& messages)
      : disk_(disk), settings_(settings), messages_(messages) {}
  ~RecordReader() { InpClose(); }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Whether the end of input has been reached (InpEOF).
  bool at_end() const { return InpEOF != 0; }
  // Whether the input was ended at a record that cannot be read as its
  // encoding says (InpMalformed).
  bool malformed() const { return InpMalformed != 0; }
  // The block buffer (InpBuf).
  const InpBuffer& buffer() const { return InpBuf; }
  // Ends the block in the buffer at its first Ctrl-Z, if it has one (for a
  // first block that was read as counted records, and turns out to be text).
  void cut_buffer_at_eof_mark() { cut_at_eof_mark(InpBuf.data, &InpBuf.size); }

  // The settings in force.
  RecordSettings& settings() { return settings_; }

  // Opens `path` (a DOS name) for reading, bytes as stored, with an empty
  // buffer; 1 when it is open, 0 (with InpEOF set) when it cannot be opened.
  // A file still open from before is closed first.  InpCounted and the
  // delimiter settings stay as they are.
  int InpOpen(const char* path);

  // Closes the file, if one is open.
  void InpClose();

  // Brings the next block of the file into InpBuf.  A block shorter than the
  // buffer is the last one: the refill after it ends the input.  Unless
  // InpCounted is set, a block is cut at its first Ctrl-Z, and a LF that
  // completes a CR at the end of the previous block is skipped.
  void InpFill();

  // The next line into `rec`, without its CR and one LF after it.  A line of
  // more than 255 bytes comes in records of 255 and then the rest; a line of
  // exactly 255 bytes is followed by an empty record.
  void InpReadLine(PStr* rec);

  // Up to `count` bytes into `dest`; returns how many came.  A run cut short
  // by the end of the file prints " File format error" and ends the input.
  // A count of 0 or less delivers nothing.
  std::int16_t InpReadBytes(std::int16_t count, unsigned char* dest);

  // The next counted record into `rec`.  One cut short by the end of the file
  // is delivered with its true length after both format messages, and ends
  // the input.
  void InpReadCounted(PStr* rec);

  // Installs delimiter settings: delim.s[0] is the number of bytes that
  // follow (at least 2), s[1] the minimum and s[2] the maximum chunk length,
  // s[3] onward the delimiters, which replace the whole set.  Settings of
  // fewer than 2 bytes print " File format error", end the input, set
  // InpMalformed and leave those in force unchanged.
  void InpSetDelims(const PStr& delim);

  // The next delimited chunk into `rec`: the shortest run of at least
  // InpMinLen and at most InpMaxLen - 1 bytes whose last byte is a delimiter,
  // or else the next InpMaxLen bytes (fewer only at the end of input).  With
  // a maximum length of 0 no chunk can be read: " File format error" is
  // printed, the input ends and InpMalformed is set.
  void InpReadDelimited(PStr* rec);

  // Finishes a chunk that InpReadDelimited began and that ran into the end of
  // the buffer: `rec` holds its first part.  Only valid in that state.
  void InpContinueDelimited(PStr* rec);

 private:
  // Reads the next block as a DOS read does; the number of bytes, or -1 on an error.
  long read_block();
  // Ends the input here, as the end of the file would.
  void end_input();
  // The number of unread bytes.
  int unread() const { return InpBuf.size - InpBuf.next; }
  // The chunk bounds in force (see RecordSettings).
  int chunk_min() const;
  int chunk_max() const;
  // A check that holds unless the module is called out of order.  When it
  // fails the program ends with status 3.
  void check(bool holds, const Check& what);
  // Says that a record cannot be read as its encoding says.
  void format_error();

  // The tests see and set the state below (qikcio_test.cpp).
  friend struct RecordReaderState;

  std::int16_t InpEOF = 0;       // set once the end of input is reached
  InpBuffer InpBuf;              // the block buffer (its bytes mean nothing before the first refill)
  unsigned char InpPrevLast = ' ';  // last byte of the previous block when it filled the buffer, else a blank
  // Set when the input was ended at a record that cannot be read as its
  // encoding says (delimiter settings too short to hold the chunk
  // lengths, or a maximum chunk length of 0), not by the end of the file;
  // cleared by InpOpen.  The library walk reports such a file as malformed.
  std::int16_t InpMalformed = 0;

  dos::Disk& disk_;
  RecordSettings& settings_;
  dos::Messages& messages_;
  int handle_ = -1;  // the open file, or -1
  // Set by a refill that skipped the LF of a CR LF pair split between the
  // previous block and this one; cleared by every other refill.
  bool skipped_split_lf_ = false;
};

// Removes `count` bytes from `rec` starting at s[position] (from 1); the
// byte after the last one (a caller's NUL) moves along.  A range reaching
// past the record is cut at its end.
void pstr_delete(PStr* rec, int position, int count);

// Finds the end of the line that starts at `bytes`, searching positions 0 to
// m, where m is `count` when it lies from 0 to 255, else 255 (so the byte at
// position `count` is looked at too, and the one after it when that is a
// CR).  First CR at k: length k, advance k + 1, or k + 2 when a LF follows
// it.  No CR: length and advance m.
void find_line_end(const unsigned char* bytes, std::int16_t count, std::int16_t* length, std::int16_t* advance);


}  // namespace versionlib
