// A clean slate for code that runs make's engine more than once in one
// process (unit tests, fuzz targets): every piece of state a run keeps is
// reset, and the shared time stamps are made again.
#pragma once

#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/engine/walk.h"
#include "make/timestamps/file_time.h"

namespace testing_support {

inline void reset_make_state() {
  reset_graph();
  reset_macros();
  reset_walk();
  reset_script();
  reset_times();
  settings = RunSettings{};
  make_shared_times();
}

}  // namespace testing_support
