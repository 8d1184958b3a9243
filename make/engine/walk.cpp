#include "make/engine/walk.h"

#include "dos/messages.h"
#include "make/engine/node_graph.h"
#include "make/engine/rest_of_list.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/timestamps/lookup_time.h"

// The walk keeps its own stack (frames_) instead of recursing, so that how
// deep it goes depends on the graph alone, never on the process's stack.
//
// It follows the rules of walk.h, and takes three shortcuts, each of which
// gives exactly what walking in full would (the reference walk of the tests
// checks that on many random graphs):
//  - A walk that ends before the walk runs out of room met no node under way
//    below it, so nothing it reaches lies on a cycle: wherever the node is
//    met again its walk would give the same and say nothing new (its stamp
//    is resolved, its commands written).  It is not walked again: the walk
//    of a graph without cycles is linear in its size.  After the walk has
//    run out of room, rule 5 says as much of every walk that ends.
//  - A walk that goes round a cycle before the walk runs out of room meets
//    its own list again, one level of the cycle deeper.  The dependencies
//    before the link that leads round were walked to their end above, so
//    they give the same here: the deeper walk takes what they gave and goes
//    on at that link.  A cycle goes walk_levels deep in that many steps.
//  - On the way back, each level of a cycle takes from the level below it
//    what the rest of its list gave there (rest_of_list.h).

namespace engine {

Walk::Walk(const RunSettings& settings, NodeGraph& graph, ScriptWriter& script, timestamps::TimeLookup& times,
           dos::Messages& messages)
    : settings_(settings), graph_(graph), script_(script), times_(times), messages_(messages) {}

Walk::~Walk() = default;

void Walk::node_time(Node* node) {
  if (node->time) return;
  timestamps::Lookup found = times_.lookup_time(node->name, node->spelling);
  node->source = found.source;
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
VisitOutcome Walk::cut(Node* node, bool at_the_bottom) {
  if (!node->walk.named) {
    messages_.diagnose("MAKEFILE error, recursive dependency: \"%s\"\n", node->name);
    node->walk.named = true;
    reported_error_ = true;
  }
  return VisitOutcome{false, at_the_bottom, false};
}

// Starts a visit of `node` at `level`: its outcome when it needs no walk of
// its own, else nothing, with its walk on the stack.
std::optional<VisitOutcome> Walk::enter(Node* node, const timestamps::FileTime& parent_time, int level) {
  int outer = node->walk.under_way;
  if (outer >= 0) {
    if (ran_out_) return cut(node, false);
    if (level > settings_.walk_levels) {
      ran_out_ = true;
      return cut(node, true);
    }
  } else if (node->walk.settled) {
    return VisitOutcome{out_of_date(node, node->walk.settled_rebuilt, parent_time), false, true};
  }
  WalkFrame& frame = frames_.emplace_back();
  frame.node = node;
  frame.parent_time = &parent_time;
  frame.level = level;
  frame.outer = outer;
  frame.link = node->deps;
  node->walk.under_way = static_cast<int>(frames_.size() - 1);
  node_time(node);
  if (outer >= 0) {
    // Round a cycle: take what the walk of the same list above gave for the
    // links before the one it is on.
    const WalkFrame& above = frames_[static_cast<std::size_t>(outer)];
    frame.link = above.link;
    frame.rebuilt = above.rebuilt;
  }
  return std::nullopt;
}

// Takes the outcome of the visit of `dep` into the walk of its parent.
void Walk::deliver(WalkFrame& frame, Node* dep, const VisitOutcome& outcome) {
  frame.rebuilt = frame.rebuilt || outcome.out_of_date;
  frame.level_bound = frame.level_bound || outcome.level_bound;
  if (frame.rest) {
    frame.rest->take(dep, outcome);
  } else if (!frame.ran_out_before_link && ran_out_) {
    frame.rest = RestOfList::begin(frame.link, std::move(frame.deeper_rest), &frame.rebuilt, ++rests_);
  } else {
    frame.link = frame.link->next;
  }
}

// Ends the innermost walk: writes the node's commands when it is rebuilt,
// settles it when its outcome holds wherever it is met, and gives its
// outcome.
VisitOutcome Walk::finish_top() {
  WalkFrame& frame = frames_.back();
  Node* node = frame.node;
  bool rebuilt = (!node->deps && (node->flags & NODE_ROOT)) || frame.rebuilt;
  if (rebuilt) script_.write_commands(node);
  node->walk.under_way = frame.outer;
  if (!frame.level_bound) {
    node->walk.settled = true;
    node->walk.settled_rebuilt = rebuilt;
  }
  if (frame.rest && frame.outer >= 0) frames_[static_cast<std::size_t>(frame.outer)].deeper_rest = std::move(frame.rest);
  VisitOutcome outcome{out_of_date(node, rebuilt, *frame.parent_time), frame.level_bound, !frame.level_bound};
  frames_.pop_back();
  return outcome;
}

// One step of the innermost walk: a visit of its next dependency, or its end.
void Walk::step() {
  WalkFrame& frame = frames_.back();
  Node* dep = nullptr;
  if (frame.rest) {
    dep = frame.rest->next();
  } else if (frame.link) {
    dep = frame.link->node;
    frame.ran_out_before_link = ran_out_;
  }
  if (!dep) {
    Node* finished = frame.node;
    VisitOutcome outcome = finish_top();
    if (!frames_.empty()) deliver(frames_.back(), finished, outcome);
    return;
  }
  int level = frame.level + 1;
  if (auto outcome = enter(dep, *frame.node->time, level)) deliver(frames_.back(), dep, *outcome);
}

void Walk::walk_root(Node* root) {
  roots_.push_back(root);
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
      if (!node) {
        messages_.diagnose("Can't find root '%s'.\n", name.c_str());
        reported_error_ = true;
      } else if (!(node->flags & NODE_ROOT)) {
        messages_.diagnose("'%s' is not a root!\n", node->name);
        reported_error_ = true;
      } else {
        walk_root(node);
      }
    }
  }
  if (script_.script_open())
    script_.finish_script();
  else if (!script_.failed())  // a script that could not be created is said already
    messages_.report("No changes.\n");
}

}  // namespace engine
