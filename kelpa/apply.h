// The run of kelpa: applies a delta script to an old file, writing the new
// file in one pass over each file.
//
// Errors, in all of kelpa: every failure ends the run; it is handed up as
// an Ending (ending.h), which says what happened and where, and finish()
// alone turns it into the one message and the exit code.  Nothing below
// prints, and nothing throws.
#pragma once

#include <string_view>
#include <vector>

#include "kelpa/ending.h"

namespace kelpa {

class Disk;

// Takes the arguments (old file, new file, delta script), opens the three
// files and applies the script.  Returns how the run ended; nothing is
// printed here.
Ending run_kelpa(const std::vector<std::string_view>& args);

// Applies the script read from the open handle `script` to the old file read
// from the open handle `old_file`, writing the new file to `disk` (which it
// closes when the run is complete).  run_kelpa's run once its files are open.
Ending apply_delta(int old_file, int script, Disk* disk);

}  // namespace kelpa
