#include "make/engine/walk.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "dos/stack_space.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/timestamps/file_time.h"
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
// walk would be the script writer's attempts to create a script that could
// not be created; those are repeated as they would have been.

namespace {

int walk_depth = 0;

// Set once the walk has run out of stack.  From then on, a visit of a node
// that is already on the stack goes no deeper: unwinding a cycle would
// otherwise descend into the same cycle again from every level, and a cycle
// with more than one way round would take longer than anyone can wait.
bool stack_ran_out = false;

// Counts every visit that could not go deeper.
long shortages = 0;
// Counts every node handed to the script writer.
std::uint64_t write_calls = 0;
// The deepest level and the least free stack seen since the walk of the
// innermost node being walked in full began.
int deepest_level = 0;
std::size_t least_free = std::numeric_limits<std::size_t>::max();

void add_saturating(std::uint64_t& total, std::uint64_t more) {
  total = more > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                     : total + more;
}

// The visit of `node` cannot go deeper; says why (a cycle's node once).
void report_no_room(Node* node, bool in_cycle) {
  ++shortages;
  if (in_cycle && node->walk.named_in_cycle) return;
  if (walk_depth > kRecursionDepth || in_cycle) {
    std::fprintf(stderr, "MAKEFILE error, recursive dependency: \"%s\"\n", node->name.c_str());
    node->walk.named_in_cycle = true;
  } else {
    std::fputs("Out of RAM\n", stderr);
  }
}

// Whether a walk of `node` from here would go exactly as its last one.
bool repeats_known_walk(const Node* node, std::size_t free_here) {
  const WalkMarks& marks = node->walk;
  return marks.known && walk_depth + marks.levels_below <= kWalkLevels && free_here >= marks.stack_below + 512;
}

// Takes the outcome of the node's last walk; true when it was rebuilt.
bool repeat_known_walk(const Node* node, std::size_t free_here) {
  const WalkMarks& marks = node->walk;
  for (std::uint64_t i = 0; i < marks.write_calls && !script_open(); ++i) ensure_script();
  add_saturating(write_calls, marks.write_calls);
  deepest_level = std::max(deepest_level, walk_depth + marks.levels_below);
  least_free = std::min(least_free, free_here - marks.stack_below);
  return marks.rebuilt;
}

// Walks the node's dependencies, writes its commands when it is rebuilt,
// and records the outcome; true when it was rebuilt.
bool walk_in_full(Node* node, std::size_t free_here) {
  WalkMarks& marks = node->walk;
  long shortages_before = shortages;
  std::uint64_t writes_before = write_calls;
  int outer_deepest = deepest_level;
  std::size_t outer_least_free = least_free;
  deepest_level = walk_depth;
  least_free = free_here;

  ++marks.active;
  node_time(node);
  bool rebuilt;
  if (!node->deps && (node->flags & NODE_ROOT)) {
    rebuilt = true;  // a target without dependencies
  } else {
    rebuilt = false;
    for (DepLink* link = node->deps; link; link = link->next)
      if (walk_node(link->node, node->time)) rebuilt = true;
  }
  if (rebuilt) {
    write_commands(node);
    add_saturating(write_calls, 1);
  }
  --marks.active;

  if (shortages == shortages_before) {
    marks.known = true;
    marks.rebuilt = rebuilt;
    marks.levels_below = deepest_level - walk_depth;
    marks.stack_below = free_here - least_free;
    marks.write_calls = write_calls - writes_before;
  }
  deepest_level = std::max(outer_deepest, deepest_level);
  least_free = std::min(outer_least_free, least_free);
  return rebuilt;
}

}  // namespace

bool walk_node(Node* node, const FileTime* parent_time) {
  ++walk_depth;
  bool result = false;
  std::size_t free_here = dos::free_stack();
  deepest_level = std::max(deepest_level, walk_depth);
  least_free = std::min(least_free, free_here);
  if (stack_ran_out && node->walk.active > 0) {
    report_no_room(node, true);
  } else if (walk_depth > kWalkLevels || free_here < 512) {
    stack_ran_out = true;
    report_no_room(node, false);
  } else {
    bool rebuilt = repeats_known_walk(node, free_here) ? repeat_known_walk(node, free_here)
                                                        : walk_in_full(node, free_here);
    result = rebuilt || settings.all_obsolete || compare_time(node->time, parent_time) > 0;
  }
  --walk_depth;
  return result;
}

void run_roots() {
  if (!first_root) {
    std::fputs("No changes.\n", stdout);
    return;
  }
  if (settings.module_names.empty()) {
    walk_node(first_root, max_time);
  } else {
    for (const std::string& name : settings.module_names) {
      Node* node = find_node(name.c_str());
      if (!node)
        std::fprintf(stderr, "Can't find root '%s'.\n", name.c_str());
      else if (!(node->flags & NODE_ROOT))
        std::fprintf(stderr, "'%s' is not a root!\n", node->name.c_str());
      else
        walk_node(node, max_time);
    }
  }
  if (script_open())
    finish_script();
  else
    std::fputs("No changes.\n", stdout);
}

void reset_walk() {
  walk_depth = 0;
  stack_ran_out = false;
  shortages = 0;
  write_calls = 0;
  deepest_level = 0;
  least_free = std::numeric_limits<std::size_t>::max();
}
