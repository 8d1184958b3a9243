// The run of kelpa: applies a delta script to an old file, writing the new
// file in one pass over each file.
#pragma once

#include <string_view>
#include <vector>

#include "kelpa/ending.h"

namespace kelpa {

// Takes the arguments (old file, new file, delta script), opens the three
// files and applies the script.  Returns how the run ended; nothing is
// printed here.
Ending run_kelpa(const std::vector<std::string_view>& args);

}  // namespace kelpa
