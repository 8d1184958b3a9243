#include "make/engine/walk.h"

#include <algorithm>

#include "dos/messages.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/timestamps/lookup_time.h"

// The walk keeps its own stack (frames_) instead of recursing, so that how
// deep it goes depends on its budget alone, never on the process's stack.
//
// It follows the rules of walk.h, and takes three shortcuts, each of which
// gives exactly what walking in full would (the reference walk of the tests
// checks that on many random graphs):
//  - A node walked to its end without meeting the bottom of the walk is not
//    walked again where its walk fits: a node not on a cycle gives the same
//    wherever it is met (nothing under it is on the stack), and for a node
//    on a cycle rule 5 says so.  Its stamp is resolved and its commands
//    written already, so walking it again would say nothing.  This keeps
//    the walk linear in the size of a graph that fits in the budget.
//  - Once the walk has run out of room, a node not on a cycle is walked once
//    for each level it is met at, as long as no node on a cycle has been
//    settled since: under it, only what lies on a cycle can depend on where
//    it is met, and that only by rule 5, which changes when a node on a
//    cycle is settled.  A graph deeper than the budget is walked so in time
//    proportional to its size times the levels at which its nodes are met.
//  - A walk that goes round a cycle meets its own list again, one level of
//    the cycle deeper.  Until the walk runs out of room, the dependencies
//    before the link that leads round were walked to their end (none leads
//    back onto the stack): the deeper walk of the list takes what they gave
//    and goes on at that link, when they fit below it.  On the way back, the
//    walk of the rest of the list after that link at one level gives the
//    walk of the same rest one level of the cycle higher what it found: the
//    visits that settled give the same there, and only the others are made
//    again.  A cycle is then walked in time proportional to its depth plus
//    the lengths of its lists, not their product.

namespace engine {

// What a walk of the rest of a node's list gave, once the walk had run out
// of room below the link before it.
struct RestOfList {
  const DepLink* after = nullptr;  // the link before the rest
  bool rebuilt = false;            // a visit that settled made the node out of date
  int deepest_below = 0;           // ... the deepest level those visits reached, below the node
  std::vector<Node*> passed_over;  // the other visits, in list order
};

// A walk of a node's dependencies in progress.
struct WalkFrame {
  Node* node = nullptr;
  const timestamps::FileTime* parent_time = nullptr;
  int level = 0;
  WalkFrame* outer = nullptr;       // the walk of the same node that this one is under, if any
  bool began_after_ran_out = false;
  const DepLink* link = nullptr;    // the link being visited, or to be visited next
  bool ran_out_before_link = false;  // the walk had run out of room when the visit of `link` began
  bool rebuilt = false;             // a visit made the node out of date
  bool level_bound = false;         // a visit gave what holds at its level only
  int deepest = 0;                  // the deepest level reached at or below the node
  // The rest of the list after the link below which the walk ran out of room.
  bool in_rest = false;
  std::unique_ptr<RestOfList> rest;          // what this walk's rest gives, being found
  std::unique_ptr<RestOfList> deeper_rest;   // what the walk of the same node below this one gave for its rest
  std::size_t replayed = 0;                  // of deeper_rest->passed_over, visited again so far
  bool replaying = false;                    // visiting deeper_rest->passed_over again
};

Walk::Walk(const RunSettings& settings, NodeGraph& graph, ScriptWriter& script, timestamps::TimeLookup& times,
           dos::Messages& messages)
    : settings_(settings), graph_(graph), script_(script), times_(times), messages_(messages) {}

Walk::~Walk() = default;

void Walk::node_time(Node* node) {
  if (node->time) return;
  timestamps::Lookup found = times_.lookup_time(node->name, node->spelling);
  if (found.time) {
    node->time = found.time;
    return;
  }
  if (found.message[0]) messages_.diagnose("%s\n", found.message);
  if (settings_.debug && !(node->flags & NODE_ROOT) && !found.message[0])
    messages_.diagnose("Can't get date for file '%s'\n", node->name);
  node->time = timestamps::zero_time;
}

bool Walk::out_of_date(const Node* node, bool rebuilt, const timestamps::FileTime& parent_time) const {
  return rebuilt || settings_.all_obsolete || timestamps::compare_time(*node->time, parent_time) > 0;
}

// A visit that goes no deeper (rules 2 to 4).
VisitOutcome Walk::cut(Node* node, int level, bool at_the_bottom) {
  if (!node->walk.named) {
    messages_.diagnose("MAKEFILE error, recursive dependency: \"%s\"\n", node->name);
    node->walk.named = true;
  }
  return VisitOutcome{false, at_the_bottom, false, level};
}

void Walk::run_out_of_room() {
  ran_out_ = true;
  find_cycles();
}

// Marks every node that lies on a cycle: a node of a strongly connected
// part of more than one node, or one that depends on itself (Tarjan's way,
// with a stack of its own).
void Walk::find_cycles() {
  int next_index = 0;
  std::vector<Node*> component;
  struct Visit {
    Node* node;
    const DepLink* link;
  };
  std::vector<Visit> path;
  for (Node* start = graph_.node_list; start; start = start->next) {
    if (start->walk.cycle_index >= 0) continue;
    start->walk.cycle_index = start->walk.cycle_low = next_index++;
    component.push_back(start);
    path.push_back(Visit{start, start->deps});
    while (!path.empty()) {
      Visit& v = path.back();
      if (v.link) {
        Node* dep = v.link->node;
        v.link = v.link->next;
        if (dep == v.node) v.node->walk.cyclic = true;
        if (dep->walk.cycle_index < 0) {
          dep->walk.cycle_index = dep->walk.cycle_low = next_index++;
          component.push_back(dep);
          path.push_back(Visit{dep, dep->deps});
        } else if (dep->walk.cycle_low != -2) {  // on the component stack
          v.node->walk.cycle_low = std::min(v.node->walk.cycle_low, dep->walk.cycle_index);
        }
        continue;
      }
      Node* done = v.node;
      path.pop_back();
      if (!path.empty()) path.back().node->walk.cycle_low = std::min(path.back().node->walk.cycle_low, done->walk.cycle_low);
      if (done->walk.cycle_low != done->walk.cycle_index) continue;
      // `done` heads a strongly connected part: the nodes above it.
      auto head = std::find(component.begin(), component.end(), done);
      bool several = component.end() - head > 1;
      for (auto it = head; it != component.end(); ++it) {
        if (several) (*it)->walk.cyclic = true;
        (*it)->walk.cycle_low = -2;  // off the component stack
      }
      component.erase(head, component.end());
    }
  }
}

// The outcome of a visit that need not walk the node (rule 5 and the
// shortcuts above), if there is one.
std::optional<VisitOutcome> Walk::known_outcome(Node* node, const timestamps::FileTime& parent_time, int level) {
  const WalkMarks& marks = node->walk;
  if (marks.settled && level + marks.levels_below <= settings_.walk_levels)
    return VisitOutcome{out_of_date(node, marks.settled_rebuilt, parent_time), false, true, level + marks.levels_below};
  if (!ran_out_) return std::nullopt;
  auto found = at_level_.find({node, level});
  if (found == at_level_.end()) return std::nullopt;
  const AtLevel& known = found->second;
  if (!marks.cyclic && known.settled_walks != settled_walks_) return std::nullopt;
  return VisitOutcome{out_of_date(node, known.rebuilt, parent_time), true, false, known.deepest};
}

// Starts a visit of `node` at `level`: its outcome when it needs no walk of
// its own, else nothing, with its walk on the stack.
std::optional<VisitOutcome> Walk::enter(Node* node, const timestamps::FileTime& parent_time, int level) {
  if (level > settings_.walk_levels) {
    if (!ran_out_) run_out_of_room();
    return cut(node, level, true);
  }
  if (ran_out_ && node->walk.under_way) return cut(node, level, false);
  if (auto known = known_outcome(node, parent_time, level)) return known;

  WalkFrame& frame = frames_.emplace_back();
  frame.node = node;
  frame.parent_time = &parent_time;
  frame.level = level;
  frame.outer = node->walk.under_way;
  node->walk.under_way = &frame;
  frame.began_after_ran_out = ran_out_;
  frame.deepest = level;
  frame.link = node->deps;
  node_time(node);
  // Round a cycle before the walk runs out of room: take what the walk of
  // the same list above gave for the links before the one it is on.
  if (!ran_out_ && frame.outer) {
    const WalkFrame& outer = *frame.outer;
    int below = outer.deepest - outer.level;
    if (level + below <= settings_.walk_levels) {
      frame.link = outer.link;
      frame.rebuilt = outer.rebuilt;
      frame.deepest = level + below;
    }
  }
  return std::nullopt;
}

// The walk of the rest of the frame's list after the link below which the
// walk ran out of room.
void Walk::begin_rest(WalkFrame& frame) {
  frame.in_rest = true;
  frame.rest = std::make_unique<RestOfList>();
  frame.rest->after = frame.link;
  if (frame.deeper_rest && frame.deeper_rest->after == frame.link) {
    // The same rest, one level of the cycle deeper: what settled there gives
    // the same here.
    const RestOfList& deeper = *frame.deeper_rest;
    frame.rebuilt = frame.rebuilt || deeper.rebuilt;
    frame.deepest = std::max(frame.deepest, frame.level + deeper.deepest_below);
    frame.rest->rebuilt = deeper.rebuilt;
    frame.rest->deepest_below = deeper.deepest_below;
    frame.replaying = true;
    frame.replayed = 0;
  } else {
    frame.deeper_rest.reset();
    frame.link = frame.link->next;
  }
}

// Takes the outcome of the visit of `dep` into the walk of its parent.
void Walk::deliver(WalkFrame& frame, Node* dep, const VisitOutcome& outcome) {
  frame.rebuilt = frame.rebuilt || outcome.out_of_date;
  frame.level_bound = frame.level_bound || outcome.level_bound;
  frame.deepest = std::max(frame.deepest, outcome.deepest);
  if (frame.in_rest) {
    RestOfList& rest = *frame.rest;
    if (outcome.anywhere) {
      rest.rebuilt = rest.rebuilt || outcome.out_of_date;
      rest.deepest_below = std::max(rest.deepest_below, outcome.deepest - frame.level);
    } else {
      rest.passed_over.push_back(dep);
    }
    if (!frame.replaying) frame.link = frame.link->next;
  } else if (!frame.ran_out_before_link && ran_out_) {
    begin_rest(frame);
  } else {
    frame.link = frame.link->next;
  }
}

// Ends the innermost walk: writes the node's commands when it is rebuilt,
// keeps what rule 5 and the shortcuts want of it, and gives its outcome.
VisitOutcome Walk::finish_top() {
  WalkFrame& frame = frames_.back();
  Node* node = frame.node;
  bool rebuilt = (!node->deps && (node->flags & NODE_ROOT)) || frame.rebuilt;
  if (rebuilt) script_.write_commands(node);
  WalkMarks& marks = node->walk;
  marks.under_way = frame.outer;
  // Whether the outcome holds at any level the walk fits: for a node on a
  // cycle only when it is the one rule 5 keeps.
  bool anywhere = !frame.level_bound && (!marks.cyclic || !marks.settled);
  if (!frame.level_bound) {
    if (!marks.settled) {
      marks.settled = true;
      marks.settled_rebuilt = rebuilt;
      marks.levels_below = frame.deepest - frame.level;
      if (marks.cyclic) ++settled_walks_;
    }
  } else if (frame.began_after_ran_out) {
    at_level_.emplace(std::pair<const Node*, int>{node, frame.level}, AtLevel{rebuilt, settled_walks_, frame.deepest});
  }
  if (frame.rest && frame.outer) frame.outer->deeper_rest = std::move(frame.rest);
  VisitOutcome outcome{out_of_date(node, rebuilt, *frame.parent_time), frame.level_bound, anywhere, frame.deepest};
  frames_.pop_back();
  return outcome;
}

// One step of the innermost walk: a visit of its next dependency, or its end.
void Walk::step() {
  WalkFrame& frame = frames_.back();
  Node* dep = nullptr;
  if (frame.replaying) {
    const std::vector<Node*>& again = frame.deeper_rest->passed_over;
    if (frame.replayed < again.size()) dep = again[frame.replayed++];
  } else if (frame.link) {
    dep = frame.link->node;
    if (!frame.in_rest) frame.ran_out_before_link = ran_out_;
  }
  if (!dep) {
    Node* finished = frame.node;
    VisitOutcome outcome = finish_top();
    if (!frames_.empty()) deliver(frames_.back(), finished, outcome);
    return;
  }
  if (auto outcome = enter(dep, *frame.node->time, frame.level + 1)) deliver(frame, dep, *outcome);
}

void Walk::walk_root(Node* root) {
  if (frames_.capacity() == 0) frames_.reserve(static_cast<std::size_t>(settings_.walk_levels) + 1);
  if (enter(root, timestamps::max_time, 1)) return;
  while (!frames_.empty()) step();
}

void Walk::run_roots() {
  if (!graph_.first_root) {
    messages_.report("No changes.\n");
    return;
  }
  if (settings_.module_names.empty()) {
    walk_root(graph_.first_root);
  } else {
    for (const std::string& name : settings_.module_names) {
      Node* node = graph_.find_node(name);
      if (!node)
        messages_.diagnose("Can't find root '%s'.\n", name.c_str());
      else if (!(node->flags & NODE_ROOT))
        messages_.diagnose("'%s' is not a root!\n", node->name);
      else
        walk_root(node);
    }
  }
  if (script_.script_open())
    script_.finish_script();
  else if (!script_.failed())  // a script that could not be created is said already
    messages_.report("No changes.\n");
}

}  // namespace engine
