// What every fuzz target needs: a scratch directory to put the input in as
// a file.  Every target makes the objects it exercises afresh for each
// input, so that an input's outcome never depends on the ones before it.
// The programs' messages go to standard output and standard error: run the
// targets with -close_fd_mask=3 to silence them (libFuzzer keeps its own
// reports).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/messages.h"

namespace fuzz {

// Messages dropped: nobody reads them.
class NoMessages final : public dos::Messages {
 public:
  void write(dos::Channel, std::string_view) override {}
};

// Writes the input to the file `name` in a scratch directory of this
// process (made in the current directory at the first call, removed at
// exit) and returns the file's path.  Run the targets from an empty
// directory.
std::string write_input(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
