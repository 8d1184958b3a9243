// The out-of-date walk: from the roots down, dependencies first, and the
// script of every target found out of date.
//
// The rules, which walk.cpp follows (with shortcuts that change nothing),
// and the reference walk of the tests follows plainly:
//  1. A visit of a node walks its dependencies in list order, every one of
//     them, each compared with the node's own stamp; the node is rebuilt
//     when one of them makes it out of date (a rebuilt dependency, one
//     strictly newer, or any one with -a), or when it is a target without
//     dependencies.  A rebuilt node's commands are written once, when it is
//     first found out of date.  The visit makes its parent out of date when
//     the node was rebuilt, with -a, or when the node is newer than it.
//  2. The walk goes at most walk_levels levels deep (the roots are level 1).
//     A visit below that goes no deeper: it gives false, and from then on
//     "the walk has run out of room".
//  3. Once the walk has run out of room, a visit of a node whose own visit
//     is under way (a cycle) goes no deeper either, and gives false.
//  4. A visit that goes no deeper names its node in "MAKEFILE error,
//     recursive dependency", the first time only.
//  5. Once the walk has run out of room, a node that lies on a cycle is
//     walked at most once for each level it is met at: a later visit at that
//     level takes the outcome of that walk.  And once such a node has been
//     walked without meeting the bottom (rule 2) anywhere below it, it is
//     not walked again: a visit anywhere its walk fits takes that outcome
//     (before any outcome of rule 5's first half).  Only walks that began
//     after the walk ran out of room count.
// Rule 5 keeps the walk round a cycle with many ways round from taking as
// long as there are ways round; everything else follows from the rules
// before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "make/timestamps/file_time.h"

namespace dos {
class Messages;
}

namespace timestamps {
class TimeLookup;
}

namespace engine {

class NodeGraph;
class ScriptWriter;
struct DepLink;
struct Node;
struct RunSettings;
struct WalkFrame;

// What the walk keeps about a node besides its flags.
struct WalkMarks {
  WalkFrame* under_way = nullptr;  // the innermost walk of the node in progress, if any
  bool named = false;              // a recursion message has named it
  bool cyclic = false;             // it lies on a cycle (known once the walk has run out of room)
  bool settled = false;            // walked to its end without meeting the bottom of the walk
  bool settled_rebuilt = false;    // ... and found out of date
  int levels_below = 0;            // ... reaching this many levels below it
  // For finding the cycles (Walk::find_cycles).
  int cycle_index = -1;
  int cycle_low = 0;
};

// What a visit gave.
struct VisitOutcome {
  bool out_of_date = false;  // the parent must be rebuilt on the node's account
  bool level_bound = false;  // it holds at the level of the visit only (the bottom was met below it)
  bool anywhere = false;     // it holds at any level the walk below it fits (a settled walk)
  int deepest = 0;           // the deepest level the visit reached
};

class Walk {
 public:
  Walk(const RunSettings& settings, NodeGraph& graph, ScriptWriter& script, timestamps::TimeLookup& times,
       dos::Messages& messages);
  ~Walk();
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // Walks the roots (the module names, or the first target), then ends the
  // script, or says that nothing changed.
  void run_roots();

  // Makes sure the node has a stamp: resolved once, with the library
  // lookup's message (or, with -d, "Can't get date" for a missing file that
  // is not a target) when none is found, and then the zero stamp.
  void node_time(Node* node);

 private:
  void walk_root(Node* root);
  std::optional<VisitOutcome> enter(Node* node, const timestamps::FileTime& parent_time, int level);
  std::optional<VisitOutcome> known_outcome(Node* node, const timestamps::FileTime& parent_time, int level);
  void step();
  VisitOutcome finish_top();
  void deliver(WalkFrame& frame, Node* dep, const VisitOutcome& outcome);
  void begin_rest(WalkFrame& frame);
  VisitOutcome cut(Node* node, int level, bool at_the_bottom);
  bool out_of_date(const Node* node, bool rebuilt, const timestamps::FileTime& parent_time) const;
  void run_out_of_room();
  void find_cycles();

  const RunSettings& settings_;
  NodeGraph& graph_;
  ScriptWriter& script_;
  timestamps::TimeLookup& times_;
  dos::Messages& messages_;

  // The walks under way, innermost last: the walk's own stack, on the heap,
  // with room for the deepest walk made when the walk begins (so that a
  // frame never moves).
  std::vector<WalkFrame> frames_;
  bool ran_out_ = false;  // a visit has met the bottom of the walk (rule 2)
  // Rule 5's outcomes by level, and (for nodes not on a cycle, where they
  // are only a shortcut) the settled walks recorded when they were made.
  struct AtLevel {
    bool rebuilt;
    std::uint64_t settled_walks;  // settled_walks_ when it was recorded
    int deepest;
  };
  struct NodeLevelHash {
    std::size_t operator()(const std::pair<const Node*, int>& key) const {
      return std::hash<const void*>()(key.first) * 31 + static_cast<std::size_t>(key.second);
    }
  };
  std::unordered_map<std::pair<const Node*, int>, AtLevel, NodeLevelHash> at_level_;
  // Settled walks of nodes on a cycle so far: each may change what a visit
  // below it gives, so a shortcut taken by level holds only as long as no
  // new one has been made since.
  std::uint64_t settled_walks_ = 0;
};

}  // namespace engine
