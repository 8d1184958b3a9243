// The engine's unit tests: every test has a run of its own, and its body
// names the run's parts as the engine's own code does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dos/file_system.h"
#include "dos/files.h"
#include "dos/messages.h"
#include "dos/text_reader.h"
#include "make/engine/make_run.h"
#include "make/engine/makefile_reader.h"
#include "tests/support/test_support.h"

namespace engine_test {

using namespace engine;
using timestamps::FileTime;
using timestamps::max_time;
using timestamps::zero_time;

// A run, with the names the test bodies use for its parts.
class EngineRun {
 public:
  dos::RecordedMessages messages;  // everything the run says
  MakeRun run_{RunSettings{}, messages};
  RunSettings& settings = run_.settings;
  Node*& first_root = run_.graph.first_root;
  Node*& node_list = run_.graph.node_list;
  bool& truncation_reported = run_.macros.truncation_reported;

  // What `f` said as diagnostics (standard error), and as reports
  // (standard output).
  template <class F>
  std::string diagnostics_of(F f) {
    std::size_t before = messages.diagnostics.size();
    f();
    return messages.diagnostics.substr(before);
  }
  template <class F>
  std::string reports_of(F f) {
    std::size_t before = messages.reports.size();
    f();
    return messages.reports.substr(before);
  }

  Node* find_node(const char* name) { return run_.graph.find_node(name); }
  const char* lookup_macro(const char* name) { return run_.macros.lookup_macro(name); }
  void define_macro(const char* name, const char* value) { run_.macros.define_macro(name, value); }
  int undefine_macro(const char* name) { return run_.macros.undefine_macro(name); }
  void expand_macros(const char* source, char* dest, std::size_t size, char introducer) {
    run_.macros.expand_macros(source, dest, size, introducer);
  }
  void dump_graph() { run_.graph.dump_graph(); }
  void run_roots() { run_.walk.run_roots(); }
  static FileTime new_time(std::uint16_t time, std::uint16_t date) { return FileTime{time, date}; }

  // Reads `text` as a makefile (it goes through a real file, read as DOS text).
  void read_text(const std::string& text) {
    testing_support::TempDir dir;
    testing_support::write_file(dir / "makefile", text);
    dos::FileSystem fs;
    int handle = fs.open_read(dir / "makefile");
    ASSERT_GE(handle, 0);
    dos::TextReader reader(handle);
    read_makefile(reader, run_.graph, run_.macros, messages);
    dos::close(handle);
  }

  // The names of a node's dependencies, in list order, separated by blanks.
  std::string deps_of(const char* name) {
    std::string out;
    Node* node = find_node(name);
    if (!node) return "<no node>";
    for (DepLink* link = node->deps; link; link = link->next) out += (out.empty() ? "" : " ") + std::string(link->node->name);
    return out;
  }

  // All node names, in node_list order, separated by blanks.
  std::string node_names() {
    std::string out;
    for (Node* node = node_list; node; node = node->next) out += (out.empty() ? "" : " ") + std::string(node->name);
    return out;
  }

  // A node's command text, or "<none>".
  std::string commands_of(const char* name) {
    Node* node = find_node(name);
    if (!node) return "<no node>";
    run_.graph.finish_text();
    return node->commands ? std::string(*node->commands) : "<none>";
  }
};

class EngineTest : public ::testing::Test, public EngineRun {};

}  // namespace engine_test
