#include "make/engine/dot_graph.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dos/messages.h"
#include "make/engine/node_graph.h"

namespace engine {
namespace {

// The largest graph that dot lays out itself: past this, dot's search for
// an order with few crossings takes longer than anyone would wait (hours for
// 4,000 nodes of a project whose objects share headers), and the positions
// come with the graph.
constexpr std::size_t kLaidOutByDot = 1000;

// `name` as a DOT string, quotes included.
std::string quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// Whether `text` is UTF-8 throughout (what DOT reads unless told otherwise).
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i++]);
    std::size_t more = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    if (more == 4 || text.size() - i < more) return false;
    for (; more > 0; --more)
      if ((static_cast<unsigned char>(text[i++]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// The attributes that tell the kinds of node apart.
std::string attributes(const Node& node, bool root) {
  std::string a;
  bool target = node.flags & NODE_ROOT;
  if (target) {
    a = "shape=box";
  } else {
    switch (node.source) {
      case timestamps::Source::archive: a = "shape=component"; break;
      case timestamps::Source::library: a = "shape=cylinder"; break;
      default: a = "shape=ellipse"; break;
    }
  }
  std::string style;
  if (node.flags & NODE_REBUILT) {
    style = "filled";
    a += ", fillcolor=\"#f4b6b6\"";
  }
  if (root) style += style.empty() ? "bold" : ",bold";
  if (!target && node.time && *node.time == timestamps::zero_time) style += style.empty() ? "dashed" : ",dashed";
  if (!node.time) a += ", color=gray50, fontcolor=gray50";  // not reached by the walk
  if (!style.empty()) a += ", style=\"" + style + "\"";
  return a;
}

// Each node's height: 0 for a node without dependencies, else one more
// than its highest dependency; a dependency that leads back onto the path
// (a cycle) is left out.  Without recursion, for graphs of any depth.
std::vector<int> heights(const std::vector<const Node*>& nodes, const std::unordered_map<const Node*, std::size_t>& number) {
  std::vector<int> height(nodes.size(), -1);  // -1: not yet; -2: on the path
  struct Visit {
    std::size_t node;
    const DepLink* link;
  };
  std::vector<Visit> path;
  for (std::size_t start = 0; start < nodes.size(); ++start) {
    if (height[start] != -1) continue;
    height[start] = -2;
    path.push_back({start, nodes[start]->deps});
    while (!path.empty()) {
      Visit& v = path.back();
      if (v.link) {
        std::size_t dep = number.at(v.link->node);
        v.link = v.link->next;
        if (height[dep] == -1) {
          height[dep] = -2;
          path.push_back({dep, nodes[dep]->deps});
        }
        continue;
      }
      int h = 0;
      for (const DepLink* link = nodes[v.node]->deps; link; link = link->next)
        h = std::max(h, height[number.at(link->node)] + 1);
      height[v.node] = h;
      path.pop_back();
    }
  }
  return height;
}

// Positions for a graph too large for dot to lay out in any time one would
// wait: the nodes in rows by height, files at the bottom, each row in the
// makefile's order and centred; in points, as "x,y!" (fixed).
std::vector<std::string> positions(const std::vector<const Node*>& nodes,
                                   const std::unordered_map<const Node*, std::size_t>& number) {
  constexpr long kGap = 20, kRowHeight = 150;
  std::vector<int> height = heights(nodes, number);
  std::vector<long> width(nodes.size());
  std::unordered_map<int, long> row_width;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    width[i] = 30 + 8 * static_cast<long>(std::string_view(nodes[i]->name).size());
    row_width[height[i]] += width[i] + kGap;
  }
  std::unordered_map<int, long> next_x;  // by row: where the next node goes
  std::vector<std::string> pos(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    long& x = next_x.try_emplace(height[i], -row_width[height[i]] / 2).first->second;
    pos[i] = std::to_string(x + width[i] / 2) + "," + std::to_string(kRowHeight * height[i]) + "!";
    x += width[i] + kGap;
  }
  return pos;
}

}  // namespace

void write_dot(const NodeGraph& graph, const std::vector<const Node*>& roots, dos::Messages& messages) {
  std::vector<const Node*> nodes;
  for (const Node* node = graph.node_list; node; node = node->next) nodes.push_back(node);
  std::reverse(nodes.begin(), nodes.end());  // in the order the makefile names them
  std::unordered_map<const Node*, std::size_t> number;
  bool utf8 = true;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    number.emplace(nodes[i], i);
    utf8 = utf8 && is_utf8(nodes[i]->name);
  }
  // Said a block at a time: a large graph is many short lines.
  std::string out =
      "// dosmake --graph: boxes are targets (bold: the roots walked; filled: rebuilt by the script),\n"
      "// ellipses files, components archive members, cylinders library versions; dashed: nothing\n"
      "// answers for the name; gray: the walk did not reach it.\n"
      "digraph dosmake {\n";
  auto said = [&] {
    if (out.size() < 64 * 1024) return;
    messages.write(dos::Channel::report, out);
    out.clear();
  };
  if (!utf8) out += "  charset=\"latin1\";\n";
  out += "  node [fontname=\"Helvetica\"];\n";
  std::vector<std::string> pos;
  if (nodes.size() > kLaidOutByDot) {
    // Laid out here, in rows: dot would take hours, and draws it so at once.
    out += "  layout=nop;\n  splines=false;\n";
    pos = positions(nodes, number);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    bool root = std::find(roots.begin(), roots.end(), nodes[i]) != roots.end();
    out += "  n" + std::to_string(i) + " [label=" + quoted(nodes[i]->name) + ", " + attributes(*nodes[i], root);
    if (!pos.empty()) out += ", pos=\"" + pos[i] + "\"";
    out += "];\n";
    said();
  }
  std::vector<std::size_t> drawn(nodes.size(), SIZE_MAX);  // the node whose edges last went to each node
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::string from = "  n" + std::to_string(i) + " -> n";
    for (const DepLink* link = nodes[i]->deps; link; link = link->next) {
      std::size_t to = number.at(link->node);
      if (drawn[to] == i) continue;  // a dependency named twice is one edge
      drawn[to] = i;
      out += from + std::to_string(to) + ";\n";
    }
    said();
  }
  out += "}\n";
  messages.write(dos::Channel::report, out);
}

}  // namespace engine
