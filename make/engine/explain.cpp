/*
 * Goes through a node's dependencies once and returns at the first that accounts for the rebuild,
 * trying the general reasons only when none does.
 */
#include "make/engine/explain.h"

#include "make/engine/node_graph.h"

namespace engine {

std::string why_rebuilt(const Node& node, bool all_obsolete) {
  std::string target = std::string(node.name) + ": ";
  // A target without a stamp takes zero_time, which the loop reports as a target that does not
  // exist.
  timestamps::FileTime own = node.time ? *node.time : timestamps::zero_time;
  for (const DepLink* link = node.deps; link; link = link->next) {
    const Node& dep = *link->node;
    if (dep.flags & NODE_REBUILT) return target + dep.name + " is rebuilt";
    // Equal stamps do not count as newer, and a dependency without one is passed over.
    if (!dep.time || timestamps::compare_time(*dep.time, own) <= 0) continue;
    std::string stamp = timestamps::readable(*dep.time);
    if (own == timestamps::zero_time) return target + "it does not exist, and " + dep.name + " does (" + stamp + ")";
    return target + dep.name + " is newer (" + stamp + ", against " + timestamps::readable(own) + ")";
  }
  if (all_obsolete && node.deps) return target + "-a counts every dependency as newer";
  if (!node.deps) return target + "it has no dependencies, so it is always rebuilt";
  return target + "out of date";
}

}  // namespace engine
