// The time stamp of a member of an ARC archive, for names of the form
// ARCHIVE.ARC\MEMBER (the archive's path may hold directories of its own;
// '/' separates as '\' does).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/disk.h"

namespace dos {
class Messages;
}

namespace timestamps {

// The archive lookups of one run.
class ArcLookup {
 public:
  // Opens archives through `disk`; says what goes wrong to `messages`.
  ArcLookup(dos::Disk& disk, dos::Messages& messages) : disk_(disk), messages_(messages) {}

  // Gives the DOS packed time and date words stored for the member named
  // after the last separator of `name` in the archive named before it: the
  // first header of that name, found as a walk of the headers from the
  // start finds it (names compared regardless of case, ASCII letters only).
  // 0 when the member was found; -1 with nothing written for every failure,
  // also for a name that is not of the archive form.  The archive's own
  // failures are reported in one line: "could not open %s" (also for an
  // archive that is no regular file), "Could not MALLOC the 8K read
  // buffer", "error reading %s" or "bad archive file, %s" (when the walk
  // of the headers would meet a damaged header before the member), with
  // the archive's path.
  //
  // Each archive's headers are read once (once for each state of its
  // contents): the names and stamps they hold are kept, in an index.
  int arc_time(std::string_view name, std::uint16_t* time, std::uint16_t* date);

  // The read buffer, 8192 bytes: allocated when the first archive has been
  // opened and kept for the rest of the run; null until then (and retried by
  // each later lookup that opens an archive).
  const unsigned char* arc_buffer() const { return arc_buffer_.get(); }

 private:
  struct Free {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  // What an archive's headers hold.
  struct Index {
    struct Stamp {
      std::uint16_t time, date;
    };
    std::unordered_map<std::string, Stamp> members;  // by the name field, upper-cased: the first header of each
    const char* end_message = nullptr;               // the message of a damaged header that ended the walk, if any
  };
  struct VersionHash {
    std::size_t operator()(const dos::FileVersion& v) const {
      return std::hash<std::uint64_t>()(v.id.inode ^ (v.id.device << 17) ^ static_cast<std::uint64_t>(v.modified));
    }
  };
  int search_archive(const char* path, const std::string& member, std::uint16_t* time, std::uint16_t* date);
  std::unique_ptr<Index> read_index(int handle);

  dos::Disk& disk_;
  dos::Messages& messages_;
  std::unique_ptr<unsigned char, Free> arc_buffer_;
  // The archives read, by the version of their contents; an archive that
  // is rewritten during the run is read again.
  std::unordered_map<dos::FileVersion, std::unique_ptr<Index>, VersionHash> indexes_;
};

}  // namespace timestamps
