#include "make/engine/node_graph.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "make/engine/text_scan.h"
#include "make/engine/upcase.h"
#include "make/timestamps/file_time.h"

Node* node_list = nullptr;
Node* first_root = nullptr;

namespace {

// Nodes and links live until the run ends; deques keep their addresses fixed.
std::deque<Node>& nodes() {
  static std::deque<Node> all;
  return all;
}

std::deque<DepLink>& links() {
  static std::deque<DepLink> all;
  return all;
}

// An index beside node_list, so that a lookup does not walk the list.  The
// keys view the names held by the nodes themselves.
std::unordered_map<std::string_view, Node*>& index_by_name() {
  static std::unordered_map<std::string_view, Node*> index;
  return index;
}

}  // namespace

Node* find_node(const char* name) {
  auto& index = index_by_name();
  auto found = index.find(name);
  return found == index.end() ? nullptr : found->second;
}

Node* get_node(char* name) {
  upcase(name);
  if (Node* existing = find_node(name)) return existing;
  Node& node = nodes().emplace_back();
  node.name = name;
  node.next = node_list;
  node_list = &node;
  index_by_name().emplace(node.name, &node);
  return &node;
}

void add_dep(Node* node, char* name) {
  upcase(name);
  if (!node) {
    std::fprintf(stderr, "No current root, can't add dependency '%s'\n", name);
    return;
  }
  Node* dependency = get_node(name);
  node->deps = &links().emplace_back(DepLink{dependency, node->deps});
}

void add_commands(Node* node, const char* text) {
  if (!node || !text) return;
  text = skip_space(text);
  if (!node->commands) node->commands.emplace();
  std::string& commands = *node->commands;
  commands += text;
  if (!commands.empty() && commands.back() != '\n') commands += '\n';
}

void dump_graph() {
  for (Node* node = node_list; node; node = node->next) {
    unsigned date = node->time ? node->time->date : 0;
    unsigned time = node->time ? node->time->time : 0;
    std::printf("%s%s%s (%u, %u)\n", node->name.c_str(), (node->flags & NODE_ROOT) ? " (root)" : "",
                (node->flags & NODE_REBUILT) ? " (rebuilt)" : "", date, time);
    if (node->commands) std::printf("%s", node->commands->c_str());
    for (DepLink* link = node->deps; link; link = link->next) std::printf("\t%s\n", link->node->name.c_str());
    std::printf("\n");
  }
}

void reset_graph() {
  index_by_name().clear();
  links().clear();
  nodes().clear();
  node_list = nullptr;
  first_root = nullptr;
}
