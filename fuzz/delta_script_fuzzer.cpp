// Fuzzes kelpa: the input is a delta script applied to a fixed old file,
// or, when it holds a NUL byte, an old file (before the NUL) and a delta
// script (after it).  The new file is a disk that fills after a megabyte: a
// script may ask for billions of lines, and the run then ends as it does on
// a full disk.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kelpa/apply.h"
#include "kelpa/new_file.h"

namespace {

// Takes what it is given, up to a bound, and keeps nothing.
class BoundedDisk final : public kelpa::Disk {
 public:
  std::size_t write(const void*, std::size_t count, int* error) override {
    std::size_t took = count < room_ ? count : room_;
    room_ -= took;
    if (took < count) *error = ENOSPC;
    return took;
  }
  bool close(int*) override { return true; }

 private:
  std::size_t room_ = 1 << 20;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kOldText = [] {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "old line " + std::to_string(i) + (i % 7 ? "\r\n" : "\n");
    return text + std::string(300, 'w') + "\r\n\x1a" "after the end\r\n";
  }();
  const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  std::string old_file, script;
  if (nul) {
    old_file = fuzz::write_input("old.txt", data, static_cast<std::size_t>(nul - data));
    script = fuzz::write_input("delta.scr", nul + 1, size - static_cast<std::size_t>(nul - data) - 1);
  } else {
    old_file = fuzz::write_input("old.txt", reinterpret_cast<const std::uint8_t*>(kOldText.data()), kOldText.size());
    script = fuzz::write_input("delta.scr", data, size);
  }
  int old_handle = open(old_file.c_str(), O_RDONLY);
  int script_handle = open(script.c_str(), O_RDONLY);
  if (old_handle < 0 || script_handle < 0) __builtin_trap();
  BoundedDisk disk;
  kelpa::apply_delta(old_handle, script_handle, &disk);
  close(old_handle);
  close(script_handle);
  return 0;
}
