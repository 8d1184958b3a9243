/*
 * Finds one archive member's date and time by reading headers from the archive's start, with
 * nothing kept between calls. The name is split into archive path and member, then each header is
 * checked, compared and stepped over until a match, the end mark or an error. On a match the
 * result is 0; otherwise it is -1 and the outputs stay untouched.
 */
#include "tests/oracle/arc_headers.h"

#include <cstring>
#include <string>

#include "dos/disk.h"
#include "dos/messages.h"
#include "dos/names.h"
#include "text/ascii.h"

namespace oracle {
namespace {

unsigned word(const unsigned char* at) { return at[0] | (at[1] << 8); }

// Whether the 13-byte name field holds `member`, regardless of case: up to
// its NUL, or all 13 bytes.
bool same_name(const unsigned char* field, const std::string& member) {
  for (std::size_t i = 0; i < 13; ++i) {
    char c = text::to_upper(static_cast<char>(field[i]));
    char m = i < member.size() ? text::to_upper(member[i]) : '\0';
    if (c != m) return false;
    if (c == '\0') return true;
  }
  return member.size() == 13;
}

}  // namespace

int plain_arc_time(dos::Disk& disk, dos::Messages& messages, std::string_view name, std::uint16_t* time,
                   std::uint16_t* date) {
  std::size_t cut = name.size() - dos::last_component(name).size();
  // For "A.ARC\F.C" cut is 6, separator included, so the path has the 5 characters that are the
  // least allowed. An empty member name is turned away too.
  if (cut == 0 || cut - 1 < 5 || cut == name.size()) return -1;
  std::string path(name.substr(0, cut - 1));
  std::string member(name.substr(cut));
  if (path.substr(path.size() - 4) != ".ARC") return -1;
  int handle = disk.open_regular(path);
  if (handle < 0) {
    messages.report("could not open %s\n", path.c_str());
    return -1;
  }
  int result = -1;
  std::uint64_t offset = 0;
  for (;;) {
    unsigned char header[27] = {};
    int error = 0;
    long got = disk.seek(handle, static_cast<std::int64_t>(offset))
                   ? static_cast<long>(disk.read_full(handle, header, sizeof header, &error))
                   : -1;
    if (got < 2) {
      messages.report("error reading %s\n", path.c_str());
      break;
    }
    if (header[0] != 26) {
      messages.report("bad archive file, %s\n", path.c_str());
      break;
    }
    // The end mark may be just two bytes long, so it is tested before the 23 bytes that reach
    // through the time field are required.
    if (header[1] == 0) break;
    if (got < 23) {
      messages.report("error reading %s\n", path.c_str());
      break;
    }
    if (same_name(header + 2, member)) {
      *date = static_cast<std::uint16_t>(word(header + 19));
      *time = static_cast<std::uint16_t>(word(header + 21));
      result = 0;
      break;
    }
    // With 100 bytes of data the next header is 125 bytes on for type 1, whose header is four
    // bytes shorter, and 129 for others.
    offset += (std::uint64_t{word(header + 15)} | std::uint64_t{word(header + 17)} << 16) + (header[1] == 1 ? 25 : 29);
    if (offset > 0xFFFFFFFF) {
      messages.report("error reading %s\n", path.c_str());
      break;
    }
  }
  disk.close(handle);
  return result;
}

}  // namespace oracle
