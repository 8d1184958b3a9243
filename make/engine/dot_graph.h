// The graph as Graphviz draws it (dosmake --graph): every node and every
// dependency of the makefile, in the DOT language, with the roots walked,
// the targets the script would rebuild, plain files, archive members,
// library versions and names that nothing answers for told apart.
#pragma once

#include <vector>

namespace dos {
class Messages;
}

namespace engine {

class NodeGraph;
struct Node;

// Reports the graph in DOT, after the walk from `roots`.
void write_dot(const NodeGraph& graph, const std::vector<const Node*>& roots, dos::Messages& messages);

}  // namespace engine
