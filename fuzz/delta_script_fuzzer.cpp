// Fuzzes kelpa: the input is a delta script applied to a fixed old file,
// or, when it holds a NUL byte, an old file (before the NUL) and a delta
// script (after it).  The new file is /dev/null: a script may ask for
// billions of lines.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelpa/apply.h"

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
  std::vector<std::string_view> args{old_file, "/dev/null", script};
  kelpa::run_kelpa(args);
  return 0;
}
