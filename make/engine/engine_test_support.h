// Helpers for the engine's unit tests: a clean slate for every test, and
// makefiles read from text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dos/files.h"
#include "dos/text_reader.h"
#include "make/engine/macros.h"
#include "make/engine/makefile_reader.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/engine/walk.h"
#include "make/timestamps/file_time.h"
#include "tests/support/make_state.h"
#include "tests/support/test_support.h"

namespace engine_test {

// Resets every piece of state a run of make keeps.
inline void reset_engine() { testing_support::reset_make_state(); }

// Reads `text` as a makefile (it goes through a real file, read as DOS text).
inline void read_text(const std::string& text) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "makefile", text);
  int handle = dos::open_read(dir / "makefile");
  ASSERT_GE(handle, 0);
  dos::TextReader reader(handle);
  read_makefile(reader);
  dos::close(handle);
}

// The names of a node's dependencies, in list order, separated by blanks.
inline std::string deps_of(const char* name) {
  std::string out;
  Node* node = find_node(name);
  if (!node) return "<no node>";
  for (DepLink* link = node->deps; link; link = link->next) out += (out.empty() ? "" : " ") + link->node->name;
  return out;
}

// All node names, in node_list order, separated by blanks.
inline std::string node_names() {
  std::string out;
  for (Node* node = node_list; node; node = node->next) out += (out.empty() ? "" : " ") + node->name;
  return out;
}

// A node's command text, or "<none>".
inline std::string commands_of(const char* name) {
  Node* node = find_node(name);
  if (!node) return "<no node>";
  return node->commands ? *node->commands : "<none>";
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine(); }
  void TearDown() override { reset_engine(); }
};

}  // namespace engine_test
