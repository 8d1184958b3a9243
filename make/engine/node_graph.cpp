#include "make/engine/node_graph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/ascii.h"
#include "text/name_hash.h"

namespace engine {

Node* NodeGraph::find_node(std::string_view name) const { return find_hashed(name, text::hash_name(name)); }

Node* NodeGraph::find_hashed(std::string_view name, std::uint32_t hash) const {
  if (index_.empty()) return nullptr;
  std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const IndexSlot& slot = index_[i];
    if (!slot.node) return nullptr;
    if (slot.hash == hash && name == slot.node->name) return slot.node;
  }
}

void NodeGraph::place(IndexSlot slot) {
  std::size_t mask = index_.size() - 1;
  std::size_t i = slot.hash & mask;
  while (index_[i].node) i = (i + 1) & mask;
  index_[i] = slot;
}

void NodeGraph::grow_index() { reserve(index_.empty() ? 32 : index_.size()); }

void NodeGraph::reserve(std::size_t nodes) {
  nodes = std::min<std::size_t>(nodes, std::size_t{1} << 22);  // a guess from a size is kept modest
  std::size_t size = 64;
  while (size < 2 * nodes) size *= 2;  // at most half full
  if (size <= index_.size()) return;
  std::vector<IndexSlot> old(size, IndexSlot{});
  old.swap(index_);
  for (const IndexSlot& slot : old)
    if (slot.node) place(slot);
}

Node* NodeGraph::get_node(char* name) {
  // Upper-cased and hashed in one pass.
  std::size_t size = std::strlen(name);
  std::uint32_t hash = text::upcase_and_hash(name, size);
  std::string_view view(name, size);
  if (Node* existing = find_hashed(view, hash)) return existing;
  if (2 * (nodes_.size() + 1) > index_.size()) grow_index();
  Node& node = nodes_.make();
  node.name = names_.copy(view);
  node.next = node_list;
  node_list = &node;
  place(IndexSlot{hash, &node});
  if (on_new_node) on_new_node(&node);
  return &node;
}

void NodeGraph::add_dep(Node* node, char* name) {
  if (!node) {
    text::upcase(name);
    std::fprintf(stderr, "No current root, can't add dependency '%s'\n", name);
    return;
  }
  Node* dependency = get_node(name);
  node->deps = &links_.make(DepLink{dependency, node->deps});
}

// Command text grows a line at a time, nearly always for the target whose
// rule was read last: that one text is kept open in a string and put into
// the arena once another node gets text, or the makefile has been read.
void NodeGraph::open_text(Node* node) {
  if (node == open_node_) return;
  finish_text();
  open_node_ = node;
  open_text_.assign(node->commands ? *node->commands : std::string_view());
  node->commands.emplace();
}

void NodeGraph::finish_text() {
  if (!open_node_) return;
  open_node_->commands = std::string_view(names_.copy(open_text_), open_text_.size());
  open_node_ = nullptr;
}

void NodeGraph::add_commands(Node* node, const char* line) {
  if (!node || !line) return;
  line = text::skip_space(line);
  open_text(node);
  open_text_ += line;
  if (!open_text_.empty() && open_text_.back() != '\n') open_text_ += '\n';
}

void NodeGraph::clear_commands(Node* node) {
  if (node == open_node_) open_node_ = nullptr;
  node->commands.reset();
}

void NodeGraph::dump_graph() const {
  for (const Node* node = node_list; node; node = node->next) {
    unsigned date = node->time ? node->time->date : 0;
    unsigned time = node->time ? node->time->time : 0;
    std::printf("%s%s%s (%u, %u)\n", node->name, (node->flags & NODE_ROOT) ? " (root)" : "",
                (node->flags & NODE_REBUILT) ? " (rebuilt)" : "", date, time);
    if (node->commands) std::fwrite(node->commands->data(), 1, node->commands->size(), stdout);
    for (const DepLink* link = node->deps; link; link = link->next) std::printf("\t%s\n", link->node->name);
    std::printf("\n");
  }
}

}  // namespace engine
