// The archive member lookup of dosmake written plainly: every lookup walks
// the archive's headers from its start until it finds the member, as DOS
// did.  The tests and a fuzz target compare the indexed lookup
// (make/timestamps/arc_time) with it.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {
class Disk;
class Messages;
}  // namespace dos

namespace oracle {

// What ArcLookup::arc_time gives and says for `name`, found through `disk`.
int plain_arc_time(dos::Disk& disk, dos::Messages& messages, std::string_view name, std::uint16_t* time,
                   std::uint16_t* date);

}  // namespace oracle
