#include "kelpa/new_file.h"


#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/files.h"
#include "dos/file_system.h"
#include "dos/interrupts.h"
#include "kelpa/dos_error.h"

namespace kelpa {

std::size_t HandleDisk::write(const void* bytes, std::size_t count, int* error) {
  errno = 0;
  long took = dos::write(handle_, bytes, count);
  if (took == static_cast<long>(count)) return count;
  *error = errno;
  return took < 0 ? 0 : static_cast<std::size_t>(took);
}

HandleDisk::~HandleDisk() {
  if (handle_ >= 0) dos::close(handle_);
}

bool HandleDisk::close(int* error) {
  int handle = handle_;
  handle_ = -1;
  if (dos::close(handle)) return true;
  *error = errno;
  return false;
}

bool NewFile::write_held(std::size_t count) {
  if (count == 0) return true;
  int error = 0;
  std::size_t took = disk_->write(buffer_, count, &error);
  if (took < count) {
    error_ = error;
    held_ = 0;  // the run ends: nothing more goes to the disk
    return false;
  }
  held_ -= count;
  std::memmove(buffer_, buffer_ + count, held_);
  return true;
}

bool NewFile::put_line(const char* text, std::size_t length) {
  std::memcpy(buffer_ + held_, text, length);
  held_ += length;
  buffer_[held_++] = '\r';
  buffer_[held_++] = '\n';
  produced_ += length + 2;
  return held_ < FLUSH_AT || write_units(WRITE_UNIT);
}

bool NewFile::put_bytes(std::string_view bytes) {
  produced_ += bytes.size();
  while (!bytes.empty()) {
    std::size_t room = BUFFER - held_;
    std::size_t taken = bytes.size() < room ? bytes.size() : room;
    std::memcpy(buffer_ + held_, bytes.data(), taken);
    held_ += taken;
    bytes.remove_prefix(taken);
    if (held_ >= FLUSH_AT && !write_units(WRITE_UNIT)) return false;
  }
  return true;
}

bool NewFile::put_empty_lines(std::uint64_t count) {
  produced_ += 2 * count;
  while (count > 0) {
    std::uint64_t room = (BUFFER - held_) / 2;
    std::uint64_t lines = count < room ? count : room;
    for (std::uint64_t i = 0; i < lines; ++i) {
      buffer_[held_++] = '\r';
      buffer_[held_++] = '\n';
    }
    count -= lines;
    if (held_ >= FLUSH_AT && !write_units(WRITE_UNIT)) return false;
  }
  return true;
}

bool NewFile::settle() { return write_units(DOS_BLOCK); }

CloseResult NewFile::close() {
  if (!settle()) return {CloseResult::Kind::write_error, 0};
  if (!write_held(held_)) {
    return {CloseResult::Kind::last_block, dos_error(error_, Direction::writing)};
  }
  int error = 0;
  if (!disk_->close(&error)) return {CloseResult::Kind::close, dos_error(error, Direction::writing)};
  return {};
}

int create_new_file(dos::FileSystem& fs, std::string_view name, const int* inputs, std::size_t input_count) {
  std::vector<dos::FileId> keep;
  for (std::size_t i = 0; i < input_count; ++i)
    if (auto id = dos::file_id(inputs[i])) keep.push_back(*id);
  auto created = fs.create(name, keep);
  if (!created) return -1;
  // Written through to the end or not, the file stays, as it always has.
  if (created->regular) dos::finished(created->path);
  return created->handle;
}

}  // namespace kelpa
