#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include "dos/files.h"
#include "tests/support/make_state.h"

namespace fuzz {

namespace {
const std::string& scratch_dir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/dosmake-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    return std::string(pattern);
  }();
  return dir;
}
}  // namespace

std::string write_input(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = scratch_dir() + "/" + name;
  int handle = dos::create(path);
  if (handle < 0) abort();
  if (size > 0 && dos::write(handle, data, size) != static_cast<long>(size)) abort();
  dos::close(handle);
  return path;
}

void reset_make() { testing_support::reset_make_state(); }

}  // namespace fuzz
