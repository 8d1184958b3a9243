// DOS file services on open handles: reading, writing, seeking, closing.
// Files are opened and created through FileSystem (file_system.h).
//
// Handles are plain descriptors; -1 means "no file".  On failure errno
// tells why, so that callers can map it to a DOS error code of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// The handles every program starts with.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Reads up to `count` bytes; returns the number read (0 at the end of the
// file), or -1 on an error.  Interrupted reads are resumed.
long read(int handle, void* buffer, std::size_t count);

// Reads as a DOS read does: until `count` bytes have come or the file ends.
// Returns the number of bytes read; when a read failed on the way, *error
// is its errno (else 0) and the bytes read before it are counted.
std::size_t read_full(int handle, void* buffer, std::size_t count, int* error);

// Writes `count` bytes; returns the number written (fewer on a full disk),
// or -1 when nothing could be written.
long write(int handle, const void* buffer, std::size_t count);

// Moves to `offset` from the start of the file; false on failure.
bool seek(int handle, std::int64_t offset);

// The size of the open file, in bytes; -1 when it has none (a pipe, a
// device) or it cannot be told.
std::int64_t file_size(int handle);

// Makes `handle` carry bytes as they are, both ways.  Those that FileSystem
// opens do already; on Windows the C library would turn LF into CR LF, and
// end the input at a Ctrl-Z, on a handle opened elsewhere in text mode.
void set_binary(int handle);

// Closes a handle; false when the close reported an error.
bool close(int handle);

}  // namespace dos
