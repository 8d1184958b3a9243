// The engine's unit tests: every test has a run of its own, on a disk in
// memory (tests/support/fake_disk.h), and its body names the run's parts as
// the engine's own code does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "make/engine/make_run.h"
#include "tests/support/fake_disk.h"
#include "tests/support/recorded_messages.h"

namespace engine_test {

using namespace engine;
using timestamps::FileTime;
using timestamps::max_time;
using timestamps::zero_time;

// A run, with the names the test bodies use for its parts.
class EngineRun {
 public:
  RunSettings settings;                        // what the run reads as it goes
  testing_support::FakeDisk disk;              // the files the run finds, and the script it writes
  testing_support::RecordedMessages messages;  // everything the run says
  MakeRun run_{settings, messages, disk};
  MakeRun::Parts parts = run_.parts_for_tests();
  Node*& first_root = parts.graph.first_root;
  Node*& node_list = parts.graph.node_list;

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

  Node* find_node(const char* name) { return parts.graph.find_node(name); }
  const char* lookup_macro(const char* name) { return parts.macros.lookup_macro(name); }
  void define_macro(const char* name, const char* value) { parts.macros.define_macro(name, value); }
  int undefine_macro(const char* name) { return parts.macros.undefine_macro(name); }
  void expand_macros(const char* source, char* dest, std::size_t size, char introducer) {
    parts.macros.expand_macros(source, dest, size, introducer);
  }
  void dump_graph() { run_.dump_graph(); }
  void run_roots() { run_.walk_roots(); }
  static FileTime new_time(std::uint16_t time, std::uint16_t date) { return FileTime{time, date}; }

  // Reads `text` as the makefile, from the disk (as DOS text).
  void read_text(const std::string& text) {
    disk.add("makefile", text);
    ASSERT_EQ(run_.read_makefile("makefile"), MakeRun::Outcome::read);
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
    parts.graph.finish_text();
    return node->commands ? std::string(*node->commands) : "<none>";
  }
};

class EngineTest : public ::testing::Test, public EngineRun {};

}  // namespace engine_test
