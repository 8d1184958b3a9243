/*
 * Walks the dependency graph by plain recursion and writes the commands of targets to be rebuilt,
 * dependencies first. run_roots starts a visit at the first root or at each named one, then
 * finishes the script or reports no changes. Cycles are followed until the level limit is passed;
 * from then on ran_out_ stays set, repeats are cut at once and finished nodes are remembered.
 */
#include "tests/oracle/reference_walk.h"

#include "dos/messages.h"

namespace oracle {

using engine::DepLink;
using engine::Node;

bool ReferenceWalk::out_of_date(const Node* node, bool rebuilt, const timestamps::FileTime& parent_time) const {
  return rebuilt || run_.settings.all_obsolete || timestamps::compare_time(*node->time, parent_time) > 0;
}

// Rule 4.
bool ReferenceWalk::cut(Node* node) {
  // insert succeeds only the first time, so a node is named in one message however often it is
  // cut.
  if (named_.insert(node).second)
    run_.messages.diagnose("MAKEFILE error, recursive dependency: \"%s\"\n", node->name);
  return false;
}

bool ReferenceWalk::visit(Node* node, const timestamps::FileTime& parent_time, int level) {
  if (++visits_ > most_visits_) throw TooLong();
  if (under_way_[node] > 0) {
    // Rule 3.
    if (ran_out_) return cut(node);
    // Rule 2.
    if (level > run_.settings.walk_levels) {
      ran_out_ = true;
      return cut(node);
    }
  }
  // Rule 5.
  if (auto walked = walked_after_.find(node); walked != walked_after_.end())
    return out_of_date(node, walked->second, parent_time);
  // Rule 1.
  bool began_after = ran_out_;
  ++under_way_[node];
  run_.walk.node_time(node);
  bool rebuilt = !node->deps && (node->flags & engine::NODE_ROOT);
  // visit stands before the "||" so that each dependency is walked even when an earlier one
  // already forces the rebuild.
  for (const DepLink* link = node->deps; link; link = link->next)
    rebuilt = visit(link->node, *node->time, level + 1) || rebuilt;
  if (rebuilt) run_.script.write_commands(node);
  --under_way_[node];
  // Results of visits begun before the limit was passed are not kept, so such nodes are walked
  // again when met again.
  if (began_after) walked_after_.emplace(node, rebuilt);
  return out_of_date(node, rebuilt, parent_time);
}

void ReferenceWalk::run_roots() {
  engine::NodeGraph& graph = run_.graph;
  if (!graph.first_root) {
    run_.messages.report("No changes.\n");
    return;
  }
  if (run_.settings.module_names.empty()) {
    visit(graph.first_root, timestamps::max_time, 1);
  } else {
    for (const std::string& name : run_.settings.module_names) {
      Node* node = graph.find_node(name);
      if (!node)
        run_.messages.diagnose("Can't find root '%s'.\n", name.c_str());
      else if (!(node->flags & engine::NODE_ROOT))
        run_.messages.diagnose("'%s' is not a root!\n", node->name);
      else
        visit(node, timestamps::max_time, 1);
    }
  }
  if (run_.script.script_open())
    run_.script.finish_script();
  else if (!run_.script.failed())
    run_.messages.report("No changes.\n");
}

}  // namespace oracle
