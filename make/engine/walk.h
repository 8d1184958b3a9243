// The out-of-date walk: from the roots down, dependencies first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "make/timestamps/file_time.h"

namespace timestamps {
class TimeLookup;
}

namespace engine {

class NodeGraph;
class ScriptWriter;
struct DepLink;
struct Node;
struct RunSettings;

// What walking the rest of a node's dependency list gave, once the stack had
// run out below the link before it (see Walk::walk_rest).
struct RestOfList {
  const DepLink* after = nullptr;  // the link before the rest
  std::uint64_t walked_again = 0;  // Walk::walked_again_ when the walk of the rest began
  bool rebuilt = false;            // a visit that went on made the node out of date
  std::uint64_t write_calls = 0;   // those visits handed this many rebuilt nodes to the script writer
  // The visits that could go no deeper, in list order: a node that was on
  // the stack once, a node met past the walk's budget every time.
  std::vector<Node*> passed_over;
};

// A walk of a node's dependency list in progress (see Walk::walk_list).
struct ListWalk {
  Node* node;
  ListWalk* outer;              // the walk of the same node's list that this one is under, if any
  std::size_t free_here;        // the stack free at the node's visit
  std::uint64_t writes_before;  // Walk::write_calls_ when the walk began
  std::uint64_t walked_again;   // Walk::walked_again_ when the walk began
  int level;                    // the node's depth
  // The dependency being visited, and what the visits before it gave:
  const DepLink* link = nullptr;
  std::uint64_t write_calls = 0;  // ... they handed this many rebuilt nodes to the script writer
  std::size_t least_free = 0;     // ... Walk::least_free_ after them
  int deepest_level = 0;          // ... Walk::deepest_level_ after them
  bool rebuilt = false;           // ... one made the node out of date
  // What a deeper walk of the same list gave for its rest.
  std::unique_ptr<RestOfList> deeper_rest = nullptr;
};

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
  void repeat_writes(std::uint64_t calls);
  bool repeat_known_walk(const Node* node, std::size_t free_here);
  bool walk_in_full(Node* node, std::size_t free_here);
  [[gnu::always_inline]] inline bool walk_list(ListWalk& list);  // (one frame less at every level)
  bool resumes_outer_walk(const ListWalk& list) const;
  // (Kept out of the walk's recursion: its locals would take stack at
  // every level of it.)
  [[gnu::noinline]] bool walk_rest(ListWalk& list, const DepLink* after);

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
  bool passed_over_ = false;  // the visit that ended last could go no deeper
  // Walks in full of nodes that had been walked to the end before.  After
  // one, an earlier visit of a node may no longer tell what a visit gives.
  std::uint64_t walked_again_ = 0;
};

}  // namespace engine
