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
//  2. The walk goes round a cycle at most walk_levels levels deep (the
//     roots are level 1): a visit below that level of a node whose own
//     visit is under way goes no deeper.  It gives false, and from then on
//     "the walk has run out of room".  Any other visit goes as deep as it
//     needs: a path that holds no node twice is never cut, however long.
//  3. Once the walk has run out of room, a visit of a node whose own visit
//     is under way goes no deeper either, at any level, and gives false.
//  4. A visit that goes no deeper names its node in "MAKEFILE error,
//     recursive dependency", the first time only.
//  5. Once the walk has run out of room, a node is walked to the end at
//     most once more: a later visit takes what the walk that began after
//     the walk ran out of room found (whether the node is rebuilt; whether
//     that makes the parent out of date is asked of the parent's stamp).
// So before the first cycle is met, the walk is a plain walk; round the
// first cycle it goes walk_levels deep, and on the way back every level
// sees what lies below it; after that each node is walked at most once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
class RestOfList;
class ScriptWriter;
struct DepLink;
struct Node;
struct RunSettings;

// What a visit gave.
struct VisitOutcome {
  bool out_of_date = false;  // the parent must be rebuilt on the node's account
  bool level_bound = false;  // it holds where it was met only: the walk ran out of room below it
  bool anywhere = false;     // it holds wherever the node is met from now on: a settled walk
};

// A walk of a node's dependencies in progress: one level of the walk's own
// stack.
struct WalkFrame {
  Node* node = nullptr;
  const timestamps::FileTime* parent_time = nullptr;  // the stamp the node is compared with
  int level = 0;
  int outer = -1;                   // the frame of the walk of the same node that this one is under, or -1
  const DepLink* link = nullptr;    // the link being visited, or to be visited next
  bool ran_out_before_link = false;  // the walk had run out of room when the visit of `link` began
  bool rebuilt = false;             // a visit made the node out of date
  bool level_bound = false;         // a visit gave what holds where it was met only
  // The rest of the list after the link below which the walk ran out of
  // room, once it is being walked; and what the walk of the same node
  // below this one found for its own rest.
  std::unique_ptr<RestOfList> rest, deeper_rest;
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

  // The roots walked so far, in order.
  const std::vector<const Node*>& roots() const { return roots_; }

  // Whether the walk has reported an error: a module name that names no
  // target, or a recursive dependency.
  bool reported_error() const { return reported_error_; }

  // Makes sure the node has a stamp: resolved once, with the library
  // lookup's message (or, with -d, "Can't get date" for a missing file that
  // is not a target) when none is found, and then the zero stamp.
  void node_time(Node* node);

 private:
  void walk_root(Node* root);
  std::optional<VisitOutcome> enter(Node* node, const timestamps::FileTime& parent_time, int level);
  void step();
  VisitOutcome finish_top();
  void deliver(WalkFrame& frame, Node* dep, const VisitOutcome& outcome);
  VisitOutcome cut(Node* node, bool at_the_bottom);
  bool out_of_date(const Node* node, bool rebuilt, const timestamps::FileTime& parent_time) const;

  const RunSettings& settings_;
  NodeGraph& graph_;
  ScriptWriter& script_;
  timestamps::TimeLookup& times_;
  dos::Messages& messages_;

  // The walks under way, innermost last: the walk's own stack, on the
  // heap, as deep as the walk goes.  Frames name one another by index.
  std::vector<WalkFrame> frames_;
  bool ran_out_ = false;  // the walk has run out of room (rule 2)
  std::vector<const Node*> roots_;
  bool reported_error_ = false;
  std::uint32_t rests_ = 0;  // rests of lists begun so far
};

}  // namespace engine
