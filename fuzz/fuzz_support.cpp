#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {
// The scratch directory: in the current directory, and named in capitals,
// so that the names the programs look up in it (which they upper-case) are
// found by their exact spelling, without a listing of any directory.
// (The name is never destroyed: the exit handler that removes the
// directory runs after the destructors of statics made before it.)
const std::string& scratch_dir() {
  static const std::string* dir = [] {
    auto* name = new std::string("DOSMAKE-FUZZ-" + std::to_string(getpid()));
    std::error_code error;
    std::filesystem::create_directory(*name, error);
    if (error) abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_dir(), ignored);
    });
    return name;
  }();
  return *dir;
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
  // A new file each time: emptying the old one would make the file system
  // write it out at every close.
  std::remove(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) abort();
  return path;
}

}  // namespace fuzz
