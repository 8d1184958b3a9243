#include "make/timestamps/arc_time.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "dos/disk.h"
#include "dos/messages.h"
#include "dos/names.h"
#include "text/ascii.h"

namespace timestamps {
namespace {

constexpr std::size_t kBufferSize = 8192;

// A member header, as far as it is read.  All numbers are little-endian.
constexpr unsigned char ARC_MARKER = 26;  // offset 0: every header begins with it
constexpr std::size_t METHOD_AT = 1;      // 0 ends the archive; 1 is the old, shorter header
constexpr std::size_t NAME_AT = 2;        // the member's name, NUL-terminated within its field
constexpr std::size_t NAME_SIZE = 13;
constexpr std::size_t STORED_SIZE_AT = 15;  // 32 bits: the member's data, which follows the header
constexpr std::size_t DATE_AT = 19;         // the DOS packed date word
constexpr std::size_t TIME_AT = 21;         // the DOS packed time word
constexpr std::size_t HEADER_READ = 27;     // bytes read of each header
constexpr std::size_t HEADER_NEEDED = 23;   // bytes a member header must give to be judged: up to the time word

constexpr std::uint32_t HEADER_SIZE = 29;
constexpr std::uint32_t OLD_HEADER_SIZE = 25;  // method 1: the uncompressed size is missing
constexpr std::uint64_t LAST_OFFSET = 0xFFFFFFFF;  // offsets in an archive are 32-bit

// The name a header's field holds, upper-cased: up to its NUL, and never
// beyond its 13 bytes (a field without a NUL is a name of 13 characters).
std::string field_name(const unsigned char* field) {
  std::string name;
  for (std::size_t i = 0; i < NAME_SIZE && field[i] != '\0'; ++i) name += text::to_upper(static_cast<char>(field[i]));
  return name;
}

// Reads until `count` bytes have come or the file ends; the number read, or
// -1 when the read failed before anything came.
long read_some(dos::Disk& disk, int handle, unsigned char* buffer, std::size_t count) {
  int error = 0;
  std::size_t got = disk.read_full(handle, buffer, count, &error);
  return got == 0 && error ? -1 : static_cast<long>(got);
}

unsigned word_at(const unsigned char* header, std::size_t at) { return header[at] | (header[at + 1] << 8); }

std::uint32_t long_at(const unsigned char* header, std::size_t at) {
  return static_cast<std::uint32_t>(word_at(header, at)) | static_cast<std::uint32_t>(word_at(header, at + 2)) << 16;
}

}  // namespace

// Walks the headers of the open archive from its start to its end, or to
// the first header that cannot be read as one.  The file is read through
// the 8K buffer: a run of small members costs one read for every 8 KB, not
// a seek and a read for each header.
std::unique_ptr<ArcLookup::Index> ArcLookup::read_index(int handle) {
  auto index = std::make_unique<Index>();
  unsigned char* window = arc_buffer_.get();  // the file's bytes from window_start on, window_size of them
  std::uint64_t window_start = 0;
  std::size_t window_size = 0;
  std::uint64_t offset = 0;  // of the next header
  for (;;) {
    long got = static_cast<long>(HEADER_READ);
    if (offset < window_start || offset + HEADER_READ > window_start + window_size) {
      // A new window from the header on (the file stands at the end of the
      // last one).  At the end of the file the header gets what is left.
      got = -1;
      if (offset == window_start + window_size || disk_.seek(handle, static_cast<std::int64_t>(offset)))
        got = read_some(disk_, handle, window, kBufferSize);
      window_start = offset;
      window_size = got > 0 ? static_cast<std::size_t>(got) : 0;
      if (got > static_cast<long>(HEADER_READ)) got = static_cast<long>(HEADER_READ);
    }
    // The bytes that a short read leaves alone are zero, never those of an
    // earlier header.
    unsigned char header[HEADER_READ] = {};
    if (got > 0) std::memcpy(header, window + (offset - window_start), static_cast<std::size_t>(got));
    if (got < 2) {
      index->end_message = "error reading %s\n";
      return index;
    }
    if (header[0] != ARC_MARKER) {
      index->end_message = "bad archive file, %s\n";
      return index;
    }
    unsigned method = header[METHOD_AT];
    if (method == 0) return index;  // the end
    // A header that the end of the file cuts off before its time word is
    // not judged on what came: its name may be cut short too.  It is a
    // read past the end, as much as a header that is missing altogether.
    if (static_cast<std::size_t>(got) < HEADER_NEEDED) {
      index->end_message = "error reading %s\n";
      return index;
    }
    index->members.try_emplace(field_name(header + NAME_AT),
                               Index::Stamp{static_cast<std::uint16_t>(word_at(header, TIME_AT)),
                                            static_cast<std::uint16_t>(word_at(header, DATE_AT))});
    // Counted without wrapping: an offset past what 32 bits hold lies
    // beyond any archive (a stored size such as 0xFFFFFFE3 would otherwise
    // lead back to this header or an earlier one, for ever).  Each step
    // moves forward by 25 bytes at least, so the walk always ends.
    offset += std::uint64_t{long_at(header, STORED_SIZE_AT)} + (method == 1 ? OLD_HEADER_SIZE : HEADER_SIZE);
    if (offset > LAST_OFFSET) {
      index->end_message = "error reading %s\n";
      return index;
    }
  }
}

// Looks `member` up in the archive `path`.
int ArcLookup::search_archive(const char* path, const std::string& member, std::uint16_t* time, std::uint16_t* date) {
  int handle = disk_.open_regular(path);
  if (handle < 0) {
    messages_.report("could not open %s\n", path);
    return -1;
  }
  // malloc, not new: a failed new would end the program through make's
  // out-of-memory handler, where this lookup has a message of its own.
  if (!arc_buffer_) arc_buffer_.reset(static_cast<unsigned char*>(std::malloc(kBufferSize)));
  if (!arc_buffer_) {
    messages_.report("Could not MALLOC the 8K read buffer\n");
    disk_.close(handle);
    return -1;
  }
  const Index* index = nullptr;
  if (auto version = disk_.file_version(handle)) {
    auto& kept = indexes_[*version];
    if (!kept) kept = read_index(handle);
    index = kept.get();
  }
  std::unique_ptr<Index> once;
  if (!index) index = (once = read_index(handle)).get();  // (a file whose version cannot be told)
  disk_.close(handle);
  auto found = index->members.find(text::upper_cased(member));
  if (found != index->members.end()) {
    *date = found->second.date;
    *time = found->second.time;
    return 0;
  }
  if (index->end_message) messages_.report(index->end_message, path);
  return -1;
}

int ArcLookup::arc_time(std::string_view name, std::uint16_t* time, std::uint16_t* date) {
  std::size_t cut = name.size() - dos::last_component(name).size();
  // At least five characters before the separator, one after it at least.
  if (cut == 0 || cut - 1 < 5 || cut == name.size()) return -1;
  std::string archive(name.substr(0, cut - 1));
  if (archive.compare(archive.size() - 4, 4, ".ARC") != 0) return -1;
  return search_archive(archive.c_str(), std::string(name.substr(cut)), time, date);
}

}  // namespace timestamps
