// The DOS error codes that kelpa reports, made from the system's errors.
#pragma once

namespace kelpa {

// Which way the failed operation moved data: a few system errors mean a
// read fault or a write fault, depending on it.
enum class Direction { reading, writing };

// Codes that have a meaning of their own in kelpa.
constexpr int DISK_WRITE_ERROR = 101;         // a short write or a full disk
constexpr int INVALID_NUMERIC_FORMAT = 106;   // a bad number in a command line

// The DOS code for the system error `error` (an errno value), met while
// `direction`.  0 stands for a short count without an error: 101.
int dos_error(int error, Direction direction);

}  // namespace kelpa
