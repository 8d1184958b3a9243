// The DOS environment: variables by name.
#pragma once

namespace dos {

// The value of the environment variable `name` (case as written; on Windows,
// which keeps one variable of a name in any case, found in any case), or null.
const char* get_env(const char* name);

}  // namespace dos
