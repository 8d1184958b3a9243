// Fuzzes the makefile reader and the walk: any bytes as a makefile, read,
// walked with the script on standard output, and listed.  The time stamps
// are fetched ahead by 0, 1 or 2 threads, as the input's length has it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/real_disk.h"
#include "fuzz/fuzz_support.h"
#include "make/engine/make_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string makefile = fuzz::write_input("makefile", data, size);
  engine::RunSettings settings;
  settings.script_to_stdout = true;
  settings.debug = true;
  settings.walk_levels = 220;  // quick round a cycle
  settings.fetch_threads = static_cast<int>(size % 3);
  fuzz::NoMessages messages;
  dos::RealDisk disk(settings.fetch_threads);
  engine::MakeRun run(settings, messages, disk);
  run.run_makefile(makefile.c_str());
  run.dump_graph();
  return 0;
}
