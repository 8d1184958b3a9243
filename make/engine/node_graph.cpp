#include "make/engine/node_graph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/ascii.h"
#include "text/name_hash.h"

namespace engine {
namespace {

// The key of `name` into `key`: upper-cased, each '/' as '\\', and every "."
// component dropped (".\\X.O" is "X.O", "A\\.\\B" is "A\\B"); ".." stays.  A name
// of "." components alone keeps its first.  Returns the key's hash.
std::uint32_t make_key(std::string_view name, std::string& key) {
  // Nearly every name has no separator at all: its key is the name
  // upper-cased.
  key.assign(name);
  bool slashes = false;
  std::uint32_t hash = text::upcase_and_hash(key.data(), key.size(), &slashes);
  if (!slashes && name != ".") return hash;
  std::size_t size = name.size();
  key.resize(size);
  char* out = key.data();
  bool plain = true;
  for (std::size_t i = 0; i < size; ++i) {
    char c = name[i];
    if (c == '/' || (c == '.' && (i == 0 || name[i - 1] == '\\') && (i + 1 == size || name[i + 1] == '\\')))
      plain = false;
    out[i] = text::to_upper(c);
  }
  if (plain) return text::hash_name(key);
  key.clear();
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t end = at;
    while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
    std::string_view part = name.substr(at, end - at);
    bool last = end == name.size();
    if (part != ".") {
      for (char c : part) key += text::to_upper(c);
      if (!last) key += '\\';
    }
    at = end + 1;
  }
  if (key.empty() && !name.empty()) key = name.substr(0, 1);
  return text::hash_name(key);
}

}  // namespace

Node* NodeGraph::find_node(std::string_view name) const {
  std::uint32_t hash = make_key(name, key_);
  return find_hashed(key_, hash);
}

Node* NodeGraph::find_hashed(std::string_view key, std::uint32_t hash) const {
  if (index_.empty()) return nullptr;
  std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const IndexSlot& slot = index_[i];
    if (!slot.node) return nullptr;
    if (slot.hash == hash && key == slot.node->key) return slot.node;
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

Node* NodeGraph::get_node(std::string_view name, bool* made) {
  std::uint32_t hash = make_key(name, key_);
  Node* existing = find_hashed(key_, hash);
  if (made) *made = !existing;
  if (existing) return existing;
  if (2 * (nodes_.size() + 1) > index_.size()) grow_index();
  Node& node = nodes_.make();
  // One copy serves as the name printed and as the key when they are the
  // same (nearly always), and as the spelling too when that is upper case.
  if (key_ == name) {
    node.name = node.spelling = node.key = names_.copy(name);
  } else {
    node.spelling = names_.copy(name);
    char* upper = names_.copy(name);
    text::upcase(upper);
    node.name = upper;
    node.key = key_ == upper ? upper : names_.copy(key_);
  }
  node.next = node_list;
  node_list = &node;
  place(IndexSlot{hash, &node});
  return &node;
}

void NodeGraph::add_dep(Node* node, Node* dependency) { node->deps = &links_.make(DepLink{dependency, node->deps}); }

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
    messages_.report("%s%s%s (%u, %u)\n", node->name, (node->flags & NODE_ROOT) ? " (root)" : "",
                (node->flags & NODE_REBUILT) ? " (rebuilt)" : "", date, time);
    if (node->commands) messages_.write(dos::Channel::report, *node->commands);
    for (const DepLink* link = node->deps; link; link = link->next) messages_.report("\t%s\n", link->node->name);
    messages_.report("\n");
  }
}

}  // namespace engine
