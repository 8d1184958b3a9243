// Fuzzes the ARC member lookup: any bytes as an archive, searched for a few
// member names, each lookup also made by walking the headers plainly
// (tests/oracle): a difference is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/real_disk.h"
#include "fuzz/fuzz_support.h"
#include "make/timestamps/arc_time.h"
#include "tests/oracle/arc_headers.h"
#include "tests/support/recorded_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string archive = fuzz::write_input("FUZZ.ARC", data, size);
  dos::RealDisk disk(0);  // as a run of dosmake has it: each directory read once
  testing_support::RecordedMessages messages, plain_messages;
  timestamps::ArcLookup arcs(disk, messages);
  for (const char* member : {"PARSE.C", "A", "MISSING.TXT", "ABCDEFGHIJKLM", "PARSE.C"}) {
    std::string name = archive + "\\" + member;
    std::uint16_t time = 0, date = 0, plain_time = 0, plain_date = 0;
    int result = arcs.arc_time(name, &time, &date);
    int plain = oracle::plain_arc_time(disk, plain_messages, name, &plain_time, &plain_date);
    if (result != plain || time != plain_time || date != plain_date || messages.all != plain_messages.all)
      __builtin_trap();
  }
  return 0;
}
