#include "fuzz/fuzz_support.h"

#include <stdlib.h>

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

std::string write_input(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = scratch_dir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) abort();
  return path;
}

}  // namespace fuzz
