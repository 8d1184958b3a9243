// Fuzzes version determination through a file list: any bytes as a plain
// list or snapshot, naming the version of a fixed library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/real_disk.h"
#include "fuzz/fuzz_support.h"
#include "make/versionlib/library_date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kLibrary =
      ".V,foo.c,1 KOVA 22-Jan-89,17:11:16\r\nxV KOVA 23-Jan-89/09:30\r\nxV,,1.1 KOVA 1-Feb-90,1:02:03\r\n"
      "xV,,2.1 KOVA 24-Jan-89,10:00\r\n";
  static const std::string library =
      fuzz::write_input("FOO.C", reinterpret_cast<const std::uint8_t*>(kLibrary.data()), kLibrary.size());
  std::string list = fuzz::write_input("REL.LST", data, size);
  dos::RealDisk disk(0);  // as a run of dosmake has it: each directory read once
  fuzz::NoMessages messages;
  versionlib::LibraryLookup lookup(disk, size > 0 && (data[0] & 1), messages);
  std::uint16_t time = 0, date = 0;
  lookup.kovadate((library + "[@" + list + "]").c_str(), &time, &date);
  return 0;
}
