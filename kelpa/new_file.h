// The new file: writing it with the outcome of a 128-byte write buffer, and
// putting it in place once it is complete.
//
// A DOS text file is written through a 128-byte buffer that goes to the
// disk whenever it is full and once more at the close.  A failure while a
// line fills the buffer is noticed after that line ("write error"); a
// failure of the last, partial block is met at the close (a run-time
// error).  NewFile writes in large blocks for speed, but only ever whole
// 128-byte blocks until the close, so the disk takes exactly what it would
// have taken from the small buffer, and a failed block is known to have
// been complete (a write error) unless it is the partial one of the close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "dos/file_system.h"

namespace kelpa {

// The block size whose failures the user sees.
constexpr std::size_t DOS_BLOCK = 128;

// Where the bytes go: the real file, or a stand-in in the tests.
class Disk {
 public:
  virtual ~Disk() = default;
  // Writes `count` bytes; returns how many the disk took.  When that is
  // fewer, *error is the errno of the failure, or 0 for a short count.
  virtual std::size_t write(const void* bytes, std::size_t count, int* error) = 0;
  // Closes the file; false, with *error set, when the close failed.
  virtual bool close(int* error) = 0;
};

// The new file as the file system writes it: a temporary file beside the
// file it replaces (or, for a device or a pipe, the file itself), put in
// place by close() once the run is complete.
class ReplacementDisk final : public Disk {
 public:
  ReplacementDisk(dos::FileSystem* fs, dos::Replacement replacement)
      : fs_(fs), replacement_(std::move(replacement)) {}
  // A run that ended early leaves the file open: it is closed here and the
  // temporary file removed, so that the old file stays as it was.
  ~ReplacementDisk() override;
  ReplacementDisk(const ReplacementDisk&) = delete;
  ReplacementDisk& operator=(const ReplacementDisk&) = delete;
  std::size_t write(const void* bytes, std::size_t count, int* error) override;
  // Closes the file and puts it in place; false, with *error set, when
  // either failed, and then the old file stays as it was.
  bool close(int* error) override;

 private:
  dos::FileSystem* fs_;
  dos::Replacement replacement_;  // its handle is -1 once closed
  bool done_ = false;             // put in place, or given up
};

// How the close of the new file went.
struct CloseResult {
  enum class Kind {
    ok,           // every byte is on the disk and the file is closed
    write_error,  // a full block failed: "write error - disk full?"
    last_block,   // the partial block written at the close failed: `code`
    close,        // closing the handle failed: `code`
  };
  Kind kind = Kind::ok;
  int code = 0;  // the DOS error code of the run-time error
};

class NewFile {
 public:
  explicit NewFile(Disk* disk) : disk_(disk) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Adds a part of a line, of any length: bytes without a line end.  The
  // line goes on; a write that fails meanwhile is told by what ends it.
  void put_text(std::string_view text);

  // Ends the line with CR LF.  False when a write failed: the line that
  // completed the failed block has been given by now.
  bool end_line();

  // Adds `text` and CR LF, as put_text and end_line do.
  bool put_line(std::string_view text) {
    put_text(text);
    return end_line();
  }

  // Adds whole lines that already hold their line ends, as put_line does.
  bool put_bytes(std::string_view lines);

  // Adds `count` empty lines.
  bool put_empty_lines(std::uint64_t count);

  // Writes the full blocks of the whole lines given, as the small buffer
  // would have done by now; false when one of them failed, now or before.
  // Called before the run ends early, so that a failed write that would
  // have been met earlier is reported instead.  A block that holds a part
  // of a line not yet ended counts only once the line has ended: the small
  // buffer takes a line only after it has been read whole.
  bool settle();

  // Writes everything held and closes the file.
  CloseResult close();

  // The bytes given to the file so far.
  std::uint64_t produced() const { return produced_; }

 private:
  // Once kFlushAt bytes are held, they are written in pieces of kWriteUnit
  // (a multiple of DOS_BLOCK), so that the writes stay aligned to pages.
  static constexpr std::size_t kWriteUnit = 64 * 1024;
  static constexpr std::size_t kFlushAt = 4 * kWriteUnit;
  static constexpr std::size_t kBuffer = kFlushAt + 4 * 1024;
  // The buffer starts small and doubles up to kBuffer as it fills, so that a
  // small file costs a small buffer.
  static constexpr std::size_t kFirstBuffer = 8 * 1024;
  static_assert(kWriteUnit % DOS_BLOCK == 0);

  // Adds bytes, writing whole pieces as the buffer fills.  After a failed
  // write they are only counted.
  void append(std::string_view bytes);
  // Marks every byte given as part of a whole line; false when a write failed.
  bool lines_ended();
  // Writes the first `count` bytes held; false when the disk took fewer.
  bool write_held(std::size_t count);
  // Writes what is held, in whole pieces of `unit` bytes.
  bool write_units(std::size_t unit) { return write_held(held_ / unit * unit); }

  Disk* disk_;
  std::uint64_t produced_ = 0;   // bytes given
  std::uint64_t lines_end_ = 0;  // bytes given in lines that have ended
  std::uint64_t written_ = 0;    // bytes the disk took
  std::size_t held_ = 0;         // bytes waiting in buffer_
  bool failed_ = false;          // a write failed: nothing more goes to the disk
  std::uint64_t failed_at_ = 0;  // the offset of the last byte of the block that failed
  int error_ = 0;                // the errno of the failed write
  // Makes room for at least `count` more bytes, as far as kBuffer allows;
  // the room there is now.
  std::size_t room(std::size_t count);

  std::size_t capacity_ = kFirstBuffer;  // of buffer_
  std::unique_ptr<char[]> buffer_{new char[kFirstBuffer]};
};

}  // namespace kelpa
