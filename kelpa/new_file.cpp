/*
 * Bytes collect in a growing memory buffer and reach the disk in large pieces, while three running
 * offsets (given, in ended lines, taken by the disk) let a failure be reported as a 128-byte
 * buffer would have met it. A failed write is sticky: later bytes are only counted. Closing first
 * settles the full blocks, then writes the rest, then has the disk put the file in place, and each
 * stage has its own result.
 */
#include "kelpa/new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/files.h"
#include "kelpa/dos_error.h"

namespace kelpa {

std::size_t ReplacementDisk::write(const void* bytes, std::size_t count, int* error) {
  // Cleared because a short count need not set errno, and a stale value would then be reported as
  // its cause.
  errno = 0;
  long took = dos::write(replacement_.handle, bytes, count);
  if (took == static_cast<long>(count)) return count;
  *error = errno;
  return took < 0 ? 0 : static_cast<std::size_t>(took);
}

ReplacementDisk::~ReplacementDisk() {
  if (replacement_.handle >= 0) dos::close(replacement_.handle);
  if (!done_) fs_->abandon_replace(replacement_);
}

bool ReplacementDisk::close(int* error) {
  // The handle is let go first: an open file can be neither renamed nor
  // removed everywhere.
  int handle = replacement_.handle;
  replacement_.handle = -1;
  // Set before the close can fail, so the destructor does not abandon the replacement a second
  // time.
  done_ = true;
  if (!dos::close(handle)) {
    *error = errno;
    fs_->abandon_replace(replacement_);
    return false;
  }
  if (fs_->finish_replace(replacement_)) return true;
  *error = errno;
  return false;
}

bool NewFile::write_held(std::size_t count) {
  if (count == 0) return true;
  int error = 0;
  std::size_t took = disk_->write(buffer_.get(), count, &error);
  written_ += took;
  if (took < count) {
    error_ = error;
    failed_ = true;
    // With 300 bytes taken, the failed block is 256 to 383, so this is 383.
    failed_at_ = written_ / DOS_BLOCK * DOS_BLOCK + DOS_BLOCK - 1;
    held_ = 0;  // nothing more goes to the disk
    return false;
  }
  held_ -= count;
  std::memmove(buffer_.get(), buffer_.get() + count, held_);
  return true;
}

std::size_t NewFile::room(std::size_t count) {
  if (held_ + count > capacity_ && capacity_ < kBuffer) {
    std::size_t grown = capacity_;
    while (held_ + count > grown && grown < kBuffer) grown *= 2;
    if (grown > kBuffer) grown = kBuffer;
    std::unique_ptr<char[]> bigger(new char[grown]);
    std::memcpy(bigger.get(), buffer_.get(), held_);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  return capacity_ - held_;
}

void NewFile::append(std::string_view bytes) {
  produced_ += bytes.size();
  while (!bytes.empty() && !failed_) {
    std::size_t free = room(bytes.size());
    std::size_t taken = bytes.size() < free ? bytes.size() : free;
    std::memcpy(buffer_.get() + held_, bytes.data(), taken);
    held_ += taken;
    bytes.remove_prefix(taken);
    // Leaves less than kFlushAt held, so the next pass finds room and the loop advances.
    if (held_ >= kFlushAt) write_units(kWriteUnit);
  }
}

bool NewFile::lines_ended() {
  lines_end_ = produced_;
  return !failed_;
}

void NewFile::put_text(std::string_view text) { append(text); }

bool NewFile::end_line() {
  append("\r\n");
  return lines_ended();
}

bool NewFile::put_bytes(std::string_view lines) {
  append(lines);
  return lines_ended();
}

bool NewFile::put_empty_lines(std::uint64_t count) {
  produced_ += 2 * count;
  while (count > 0 && !failed_) {
    // The count is capped before doubling so that the product cannot overflow.
    std::uint64_t pairs = room(2 * std::min<std::uint64_t>(count, kBuffer)) / 2;
    std::uint64_t lines = count < pairs ? count : pairs;
    for (std::uint64_t i = 0; i < lines; ++i) {
      buffer_[held_++] = '\r';
      buffer_[held_++] = '\n';
    }
    count -= lines;
    if (held_ >= kFlushAt) write_units(kWriteUnit);
  }
  return lines_ended();
}

bool NewFile::settle() {
  // A failure within the line not yet ended is not known to the small
  // buffer yet.
  if (failed_) return failed_at_ >= lines_end_;
  // A flush in mid-line can pass lines_end_, and the unsigned subtraction below would then wrap.
  if (lines_end_ <= written_) return true;
  // With 300 bytes in ended lines and none written, 256 go out and 44 stay held.
  std::uint64_t whole = (lines_end_ - written_) / DOS_BLOCK * DOS_BLOCK;
  return write_held(static_cast<std::size_t>(whole));
}

CloseResult NewFile::close() {
  if (!settle()) return {CloseResult::Kind::write_error, 0};
  if (!write_held(held_)) {
    return {CloseResult::Kind::last_block, dos_error(error_, Direction::writing)};
  }
  int error = 0;
  if (!disk_->close(&error)) return {CloseResult::Kind::close, dos_error(error, Direction::writing)};
  return {};
}

}  // namespace kelpa
