#include "tests/oracle/reference_walk.h"

#include <algorithm>
#include <vector>

#include "dos/messages.h"

namespace oracle {

using engine::DepLink;
using engine::Node;

bool ReferenceWalk::on_a_cycle(Node* node) {
  auto known = on_a_cycle_.find(node);
  if (known != on_a_cycle_.end()) return known->second;
  // Whether the node can be reached from its own dependencies.
  std::set<const Node*> seen;
  std::vector<const Node*> todo;
  for (const DepLink* link = node->deps; link; link = link->next) todo.push_back(link->node);
  bool cycle = false;
  while (!todo.empty() && !cycle) {
    const Node* n = todo.back();
    todo.pop_back();
    if (n == node) cycle = true;
    if (!seen.insert(n).second) continue;
    for (const DepLink* link = n->deps; link; link = link->next) todo.push_back(link->node);
  }
  return on_a_cycle_[node] = cycle;
}

bool ReferenceWalk::out_of_date(const Node* node, bool rebuilt, const timestamps::FileTime& parent_time) const {
  return rebuilt || run_.settings.all_obsolete || timestamps::compare_time(*node->time, parent_time) > 0;
}

ReferenceWalk::Outcome ReferenceWalk::cut(Node* node, int level, bool at_the_bottom) {
  if (named_.insert(node).second)
    run_.messages.diagnose("MAKEFILE error, recursive dependency: \"%s\"\n", node->name);
  return Outcome{false, at_the_bottom, level};
}

ReferenceWalk::Outcome ReferenceWalk::visit(Node* node, const timestamps::FileTime& parent_time, int level) {
  if (++visits_ > most_visits_) throw TooLong();
  // Rules 2 to 4.
  if (level > run_.settings.walk_levels) {
    ran_out_ = true;
    return cut(node, level, true);
  }
  if (ran_out_ && under_way_[node] > 0) return cut(node, level, false);
  // Rule 5.
  bool by_rule_five = ran_out_ && on_a_cycle(node);
  if (by_rule_five) {
    auto settled = settled_.find(node);
    if (settled != settled_.end() && level + settled->second.levels_below <= run_.settings.walk_levels)
      return Outcome{out_of_date(node, settled->second.rebuilt, parent_time), false,
                     level + settled->second.levels_below};
    auto at_level = at_level_.find({node, level});
    if (at_level != at_level_.end()) return Outcome{out_of_date(node, at_level->second, parent_time), true, level};
  }
  // Rule 1.
  ++under_way_[node];
  run_.walk.node_time(node);
  bool rebuilt = !node->deps && (node->flags & engine::NODE_ROOT);
  bool met_bottom = false;
  int deepest = level;
  for (const DepLink* link = node->deps; link; link = link->next) {
    Outcome dep = visit(link->node, *node->time, level + 1);
    rebuilt = rebuilt || dep.out_of_date;
    met_bottom = met_bottom || dep.met_bottom;
    deepest = std::max(deepest, dep.deepest);
  }
  if (rebuilt) run_.script.write_commands(node);
  --under_way_[node];
  if (by_rule_five) {
    if (!met_bottom)
      settled_.emplace(node, Settled{rebuilt, deepest - level});
    else
      at_level_.emplace(std::pair<const Node*, int>{node, level}, rebuilt);
  }
  return Outcome{out_of_date(node, rebuilt, parent_time), met_bottom, deepest};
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
