#include "make/engine/walk.h"

#include <cstdio>
#include <unordered_map>

#include "dos/stack_space.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/timestamps/file_time.h"
#include "make/timestamps/lookup_time.h"

namespace {

int walk_depth = 0;

// How many walks of each node are active: a node with a count above zero is
// on the walk's stack.
std::unordered_map<const Node*, int> active_walks;

// Set once the walk has run out of stack.  From then on, a visit of a node
// that is already on the stack goes no deeper: unwinding a cycle would
// otherwise descend into the same cycle again from every level, and a cycle
// with more than one way round would take longer than anyone can wait.
bool stack_ran_out = false;

// Nodes named in a recursion message, so that each is named once.
std::unordered_map<const Node*, bool> reported_cycles;

bool stack_is_short() { return walk_depth > kWalkLevels || dos::free_stack() < 512; }

// The visit of `node` cannot go deeper; says why, once per node for a cycle.
void report_no_room(const Node* node, bool in_cycle) {
  if (in_cycle && reported_cycles[node]) return;
  if (walk_depth > kRecursionDepth || in_cycle) {
    std::fprintf(stderr, "MAKEFILE error, recursive dependency: \"%s\"\n", node->name.c_str());
    reported_cycles[node] = true;
  } else {
    std::fputs("Out of RAM\n", stderr);
  }
}

}  // namespace

bool walk_node(Node* node, const FileTime* parent_time) {
  ++walk_depth;
  bool result = false;
  int& active = active_walks[node];  // elements of the map keep their addresses
  if (stack_ran_out && active > 0) {
    report_no_room(node, true);
  } else if (stack_is_short()) {
    stack_ran_out = true;
    report_no_room(node, false);
  } else {
    ++active;
    node_time(node);
    bool rebuilt;
    if (!node->deps && (node->flags & NODE_ROOT)) {
      rebuilt = true;  // a target without dependencies
    } else {
      rebuilt = false;
      for (DepLink* link = node->deps; link; link = link->next)
        if (walk_node(link->node, node->time)) rebuilt = true;
    }
    if (rebuilt) write_commands(node);
    result = rebuilt || settings.all_obsolete || compare_time(node->time, parent_time) > 0;
    --active;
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
  active_walks.clear();
  stack_ran_out = false;
  reported_cycles.clear();
}
