// The time stamp of a member of an ARC archive, for names of the form
// ARCHIVE.ARC\MEMBER (the archive's path may hold directories of its own;
// '/' separates as '\' does).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace dos {
class FileSystem;
class Messages;
}

namespace timestamps {

// The archive lookups of one run.
class ArcLookup {
 public:
  // Opens archives through `fs`; says what goes wrong to `messages`.
  ArcLookup(dos::FileSystem& fs, dos::Messages& messages) : fs_(fs), messages_(messages) {}

  // Walks the headers of the archive named before the last separator of
  // `name` and gives the DOS packed time and date words stored for the
  // member named after it (names compared regardless of case, ASCII letters
  // only).  0 when the member was found; -1 with nothing written for every
  // failure, also for a name that is not of the archive form.  The
  // archive's own failures are reported in one line: "could not
  // open %s" (also for an archive that is no regular file), "Could not
  // MALLOC the 8K read buffer", "error reading %s" or "bad archive file,
  // %s", with the archive's path.
  int arc_time(std::string_view name, std::uint16_t* time, std::uint16_t* date);

  // The read buffer, 8192 bytes: allocated when the first archive has been
  // opened and kept for the rest of the run; null until then (and retried by
  // each later lookup that opens an archive).
  const unsigned char* arc_buffer() const { return arc_buffer_.get(); }

 private:
  struct Free {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  int search_archive(const char* path, const char* member, std::uint16_t* time, std::uint16_t* date);
  int walk_headers(int handle, const char* path, const char* member, std::uint16_t* time, std::uint16_t* date);
  unsigned word_at(std::size_t at) const;
  std::uint32_t long_at(std::size_t at) const;

  dos::FileSystem& fs_;
  dos::Messages& messages_;
  std::unique_ptr<unsigned char, Free> arc_buffer_;
};

}  // namespace timestamps
