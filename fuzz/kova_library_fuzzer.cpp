// Fuzzes the library lookup: any bytes as a KOVA library, asked for
// versions by number, by "*" and "*-1", with traces on or off.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/real_disk.h"
#include "fuzz/fuzz_support.h"
#include "make/versionlib/library_date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string library = fuzz::write_input("FOO.C", data, size);
  dos::RealDisk disk(0);  // as a run of dosmake has it: each directory read once
  fuzz::NoMessages messages;
  versionlib::LibraryLookup lookup(disk, size > 0 && (data[0] & 1), messages);
  for (const char* spec : {"[*]", "[2.*-1]", "[1.2]", "[3]"}) {
    std::uint16_t time = 0, date = 0;
    lookup.kovadate((library + spec).c_str(), &time, &date);
  }
  return 0;
}
