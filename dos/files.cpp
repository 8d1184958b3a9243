// File services that every system shares.
#include "dos/byte_source.h"
#include "dos/files.h"

namespace dos {

std::size_t read_full(int handle, void* buffer, std::size_t count, int* error) {
  HandleSource source(handle);
  return source.read_full(buffer, count, error);
}

}  // namespace dos
