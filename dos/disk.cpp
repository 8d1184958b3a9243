/*
 * Lends the handle to a temporary DiskFileSource, so that ByteSource's loop does the reading.
 */
#include "dos/disk.h"

namespace dos {

std::size_t Disk::read_full(int handle, void* buffer, std::size_t count, int* error) {
  DiskFileSource source(*this, handle);
  return source.read_full(buffer, count, error);
}

}  // namespace dos
