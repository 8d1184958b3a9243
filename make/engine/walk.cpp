#include "make/engine/walk.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "dos/stack_space.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/timestamps/lookup_time.h"

// The walk recurses from the roots, dependencies first, and does not keep
// results between visits of a node: every parent sees a result worked out
// afresh.  Walking a node again gives exactly what its last complete walk
// gave, though, when that walk never ran short of stack (so no cycle lies
// below the node) and the stack has room for all of it again: node stamps
// are resolved once, and rebuilt nodes write their commands once.  In that
// case the result is taken from the node's WalkMarks instead of walking
// the same sub-graph once for every path that leads to it, which keeps the
// walk linear in the size of the graph.  The only output of such a repeated
// walk would be the opening of the script, when it is not open yet.
//
// A graph deeper than the walk can go is another matter: once the walk has
// run out of stack, re-walking a node below which it ran out again gives a
// message for every path to the depth where it runs out, and a graph of
// two nodes to a level has 2^levels of them.  So, from then on, every node
// is walked in full once: later visits take the outcome of that walk
// (wherever they are met), and a node that cannot be walked deeper is named
// once.  Only graphs deeper than the walk's budget are walked so, and their
// walk then ends.

namespace engine {
namespace {

void add_saturating(std::uint64_t& total, std::uint64_t more) {
  total = more > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                     : total + more;
}

}  // namespace

void Walk::node_time(Node* node) {
  if (node->time) return;
  timestamps::Lookup found = times_.lookup_time(node->name, node->fetched);
  if (found.time) {
    node->time = found.time;
    return;
  }
  if (found.message[0]) std::fprintf(stderr, "%s\n", found.message);
  if (settings_.debug && !(node->flags & NODE_ROOT) && !found.message[0])
    std::fprintf(stderr, "Can't get date for file '%s'\n", node->name);
  node->time = timestamps::zero_time;
}

// The visit of `node` cannot go deeper; says why (a cycle's node once).
void Walk::report_no_room(Node* node, bool in_cycle) {
  ++shortages_;
  if (node->walk.named_in_cycle && (in_cycle || walk_depth_ > kRecursionDepth)) return;
  if (walk_depth_ > kRecursionDepth || in_cycle) {
    std::fprintf(stderr, "MAKEFILE error, recursive dependency: \"%s\"\n", node->name);
    node->walk.named_in_cycle = true;
  } else {
    std::fputs("Out of RAM\n", stderr);
  }
}

// Whether a walk of `node` from here would go exactly as its last one.
bool Walk::repeats_known_walk(const Node* node, std::size_t free_here) const {
  const WalkMarks& marks = node->walk;
  if (marks.known && marks.after_shortage) return true;
  return marks.known && walk_depth_ + marks.levels_below <= settings_.walk_levels && free_here >= marks.stack_below + 512;
}

// Takes the outcome of the node's last walk; true when it was rebuilt.
bool Walk::repeat_known_walk(const Node* node, std::size_t free_here) {
  const WalkMarks& marks = node->walk;
  if (marks.write_calls > 0) script_.ensure_script();
  add_saturating(write_calls_, marks.write_calls);
  deepest_level_ = std::max(deepest_level_, walk_depth_ + marks.levels_below);
  least_free_ = std::min(least_free_, free_here - marks.stack_below);
  return marks.rebuilt;
}

// Walks the node's dependencies, writes its commands when it is rebuilt,
// and records the outcome; true when it was rebuilt.
bool Walk::walk_in_full(Node* node, std::size_t free_here) {
  WalkMarks& marks = node->walk;
  long shortages_before = shortages_;
  std::uint64_t writes_before = write_calls_;
  int outer_deepest = deepest_level_;
  std::size_t outer_least_free = least_free_;
  deepest_level_ = walk_depth_;
  least_free_ = free_here;

  ++marks.active;
  node_time(node);
  bool rebuilt;
  if (!node->deps && (node->flags & NODE_ROOT)) {
    rebuilt = true;  // a target without dependencies
  } else {
    rebuilt = false;
    for (DepLink* link = node->deps; link; link = link->next)
      if (walk_node(link->node, *node->time)) rebuilt = true;
  }
  if (rebuilt) {
    script_.write_commands(node);
    add_saturating(write_calls_, 1);
  }
  --marks.active;

  if (shortages_ == shortages_before || stack_ran_out_) {
    marks.known = true;
    marks.after_shortage = shortages_ != shortages_before;
    marks.rebuilt = rebuilt;
    marks.levels_below = deepest_level_ - walk_depth_;
    marks.stack_below = free_here - least_free_;
    marks.write_calls = write_calls_ - writes_before;
  }
  deepest_level_ = std::max(outer_deepest, deepest_level_);
  least_free_ = std::min(outer_least_free, least_free_);
  return rebuilt;
}

bool Walk::walk_node(Node* node, const timestamps::FileTime& parent_time) {
  ++walk_depth_;
  bool result = false;
  std::size_t free_here = dos::free_stack();
  deepest_level_ = std::max(deepest_level_, walk_depth_);
  least_free_ = std::min(least_free_, free_here);
  if (stack_ran_out_ && node->walk.active > 0) {
    report_no_room(node, true);
  } else if (walk_depth_ > settings_.walk_levels || free_here < 512) {
    stack_ran_out_ = true;
    report_no_room(node, false);
  } else {
    bool rebuilt = repeats_known_walk(node, free_here) ? repeat_known_walk(node, free_here)
                                                        : walk_in_full(node, free_here);
    result = rebuilt || settings_.all_obsolete || timestamps::compare_time(*node->time, parent_time) > 0;
  }
  --walk_depth_;
  return result;
}

void Walk::run_roots() {
  if (!graph_.first_root) {
    std::fputs("No changes.\n", stdout);
    return;
  }
  if (settings_.module_names.empty()) {
    walk_node(graph_.first_root, timestamps::max_time);
  } else {
    for (const std::string& name : settings_.module_names) {
      Node* node = graph_.find_node(name);
      if (!node)
        std::fprintf(stderr, "Can't find root '%s'.\n", name.c_str());
      else if (!(node->flags & NODE_ROOT))
        std::fprintf(stderr, "'%s' is not a root!\n", node->name);
      else
        walk_node(node, timestamps::max_time);
    }
  }
  if (script_.script_open())
    script_.finish_script();
  else if (!script_.failed())  // a script that could not be created is reported already
    std::fputs("No changes.\n", stdout);
}

}  // namespace engine
