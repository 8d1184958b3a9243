// Fuzzes the makefile reader and the walk: any bytes as a makefile, read,
// walked with the script on standard output, and listed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "make/engine/command_line.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::reset_make();
  std::string makefile = fuzz::write_input("makefile", data, size);
  settings.script_to_stdout = true;
  settings.debug = true;
  run_makefile(makefile.c_str());
  dump_graph();
  return 0;
}
