// Fuzzes the ARC member lookup: any bytes as an archive, searched for a few
// member names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/file_system.h"
#include "dos/messages.h"
#include "fuzz/fuzz_support.h"
#include "make/timestamps/arc_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string archive = fuzz::write_input("FUZZ.ARC", data, size);
  dos::FileSystem fs(true);  // as a run of dosmake has it: each directory read once
  dos::NoMessages messages;
  timestamps::ArcLookup arcs(fs, messages);
  for (const char* member : {"PARSE.C", "A", "MISSING.TXT"}) {
    std::string name = archive + "\\" + member;
    std::uint16_t time = 0, date = 0;
    arcs.arc_time(name.data(), &time, &date);
    if (name != archive + "\\" + member) __builtin_trap();  // the name must come back whole
  }
  return 0;
}
