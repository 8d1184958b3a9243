// File services that every system shares.
#include "dos/byte_source.h"
#include "dos/dos_time.h"
#include "dos/files.h"

namespace dos {

FileTime current_time() {
  FileTime now{};
  pack_time(std::time(nullptr), &now.time, &now.date);
  return now;
}

std::size_t read_full(int handle, void* buffer, std::size_t count, int* error) {
  HandleSource source(handle);
  return source.read_full(buffer, count, error);
}

}  // namespace dos
