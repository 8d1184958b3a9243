// Fuzzes the makefile reader and the walk: any bytes as a makefile, read,
// walked with the script on standard output, and listed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "make/engine/make_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string makefile = fuzz::write_input("makefile", data, size);
  engine::RunSettings settings;
  settings.script_to_stdout = true;
  settings.debug = true;
  settings.walk_levels = 220;  // deeper than the recursion message's 200, and quick round a cycle
  engine::MakeRun run(settings);
  run.run_makefile(makefile.c_str());
  run.graph.dump_graph();
  return 0;
}
