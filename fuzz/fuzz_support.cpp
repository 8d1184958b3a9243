#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>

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

// The sanitizers' settings for every target, unless ASAN_OPTIONS says
// otherwise: a quarantine of freed memory small enough to be used again
// soon (so that an input does not cost fresh pages), large enough to catch
// a use after free within one input.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {
// Messages are many and nobody reads them: they are kept in large buffers
// instead of costing a write each (run the targets with -close_fd_mask=3).
[[maybe_unused]] const bool kBuffered = [] {
  static char out[1 << 16], err[1 << 16];
  std::setvbuf(stdout, out, _IOFBF, sizeof out);
  std::setvbuf(stderr, err, _IOFBF, sizeof err);
  return true;
}();
}  // namespace

std::string write_input(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = scratch_dir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) abort();
  return path;
}

}  // namespace fuzz
