// The numbers of a delta-script command line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelpa {

// The most bytes of a number's run that count; the rest of the run is skipped.
constexpr std::size_t kNumberRunMax = 32;

// Reads a run of bytes (all of code above 32) as a number: an optional '+'
// or '-', then decimal digits with a magnitude below 2^31, or '$' and at
// most eight significant hexadecimal digits taken as a 32-bit two's
// complement value.  False, with *value untouched, for anything else.
bool parse_number(const char* run, std::size_t length, std::int32_t* value);

}  // namespace kelpa
