// The DOS environment: variables by name.
#pragma once

namespace dos {

// The value of the environment variable `name` (case as written), or null.
const char* get_env(const char* name);

}  // namespace dos
