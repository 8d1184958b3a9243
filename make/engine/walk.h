// The out-of-date walk: from the roots down, dependencies first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "make/timestamps/file_time.h"

namespace timestamps {
class TimeLookup;
}

namespace engine {

class NodeGraph;
class ScriptWriter;
struct Node;
struct RunSettings;

// Above this depth, running out of stack is reported as a recursive
// dependency rather than as a lack of memory.
constexpr int kRecursionDepth = 200;

class Walk {
 public:
  Walk(const RunSettings& settings, NodeGraph& graph, ScriptWriter& script, timestamps::TimeLookup& times)
      : settings_(settings), graph_(graph), script_(script), times_(times) {}

  // Walks the roots (the module names, or the first target), then ends the
  // script, or reports that nothing changed.
  void run_roots();

  // Walks one node; true when its parent, whose stamp is `parent_time`, must
  // be rebuilt on its account.
  bool walk_node(Node* node, const timestamps::FileTime& parent_time);

  // Makes sure the node has a stamp: resolved once, with the library
  // lookup's message (or, with -d, "Can't get date" for a missing file that
  // is not a target) when none is found, and then the zero stamp.
  void node_time(Node* node);

 private:
  void report_no_room(Node* node, bool in_cycle);
  bool repeats_known_walk(const Node* node, std::size_t free_here) const;
  bool repeat_known_walk(const Node* node, std::size_t free_here);
  bool walk_in_full(Node* node, std::size_t free_here);

  const RunSettings& settings_;
  NodeGraph& graph_;
  ScriptWriter& script_;
  timestamps::TimeLookup& times_;

  int walk_depth_ = 0;  // walk_node calls under way
  // Set once the walk has run out of stack.  From then on, a visit of a node
  // that is already on the stack goes no deeper: unwinding a cycle would
  // otherwise descend into the same cycle again from every level, and a
  // cycle with more than one way round would take longer than anyone can wait.
  bool stack_ran_out_ = false;
  long shortages_ = 0;             // visits that could not go deeper
  std::uint64_t write_calls_ = 0;  // nodes handed to the script writer
  // The deepest level and the least free stack seen since the walk of the
  // innermost node being walked in full began.
  int deepest_level_ = 0;
  std::size_t least_free_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace engine
