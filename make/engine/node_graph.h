// The node graph: one node for every target and every file a makefile names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <optional>
#include <string>
#include <vector>

#include "dos/messages.h"
#include "make/engine/walk_marks.h"
#include "make/timestamps/file_time.h"
#include "text/arena.h"

namespace engine {

struct DepLink;

// Node flags.
constexpr std::uint8_t NODE_REBUILT = 1;  // its command text has been handled by the walk
// It was named left of a colon: a target.  (Not a root of the walk: the -d
// listing, which calls it "root", and the makefile's own words say so.)
constexpr std::uint8_t NODE_ROOT = 2;

struct Node {
  // The name as the makefile first wrote it, upper-cased: the name printed.
  // In the graph's arena, as are the two below.
  const char* name = nullptr;
  // ... as the makefile first wrote it: the spelling the directory is asked
  // for first.
  const char* spelling = nullptr;
  // ... upper-cased, with '/' as '\' and "." components dropped: what makes
  // two names one node.  Unique within node_list.
  const char* key = nullptr;
  // Zero or more lines, each ending in '\n'; none until text is added.  In
  // the graph's arena, complete once the graph's text is finished.
  std::optional<std::string_view> commands;
  std::optional<timestamps::FileTime> time;  // none until the walk resolves it
  timestamps::Source source = timestamps::Source::none;  // ... and where it came from
  int line = 0;                         // the makefile's line that named it first
  DepLink* deps = nullptr;              // the dependency list, newest first
  std::uint8_t flags = 0;               // NODE_REBUILT, NODE_ROOT
  Node* next = nullptr;                 // the following (older) node in node_list
  WalkMarks walk;                       // the walk's bookkeeping
};

// One cell of a node's dependency list.
struct DepLink {
  Node* node;     // the dependency
  DepLink* next;  // the following cell
};

// Objects that live as long as the graph, made a block at a time and never
// moved, so that pointers to them stay good.
template <class T>
class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::size_t b = 0; b < blocks_.size(); ++b) {
        std::size_t count = b + 1 < blocks_.size() ? kBlock : used_;
        for (std::size_t i = 0; i < count; ++i) std::launder(reinterpret_cast<T*>(blocks_[b][i].bytes))->~T();
      }
    }
  }

  // A new object, made of `args`.
  template <class... Args>
  T& make(Args&&... args) {
    if (blocks_.empty() || used_ == kBlock) {
      blocks_.push_back(std::unique_ptr<Slot[]>(new Slot[kBlock]));
      used_ = 0;
    }
    T* made = ::new (static_cast<void*>(blocks_.back()[used_].bytes)) T(std::forward<Args>(args)...);
    ++used_;
    ++size_;
    return *made;
  }

  // How many objects have been made.
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kBlock = 1024;
  struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::size_t used_ = 0;  // objects made in the last block
  std::size_t size_ = 0;
};

class NodeGraph {
 public:
  // Says the -d listing to `messages`.
  explicit NodeGraph(dos::Messages& messages) : messages_(messages) {}
  NodeGraph(const NodeGraph&) = delete;
  NodeGraph& operator=(const NodeGraph&) = delete;

  Node* node_list = nullptr;   // every node, newest first
  Node* first_root = nullptr;  // the first node ever named left of a colon; the default root

  // The node of `name` (in any case, with either separator), or null.
  Node* find_node(std::string_view name) const;

  // The node of `name`, created at the head of node_list when there is
  // none; *made (if given) says whether it was.
  Node* get_node(std::string_view name, bool* made = nullptr);

  // Puts a link to `dependency` at the head of `node`'s dependencies.
  void add_dep(Node* node, Node* dependency);

  // Appends `text`, without the white space at its start, to the node's
  // command text, ending it with a newline if it does not end in one.
  // Nothing happens when the node or the text is null.
  void add_commands(Node* node, const char* text);

  // Takes the node's command text away: it has none.
  void clear_commands(Node* node);

  // Puts the command text being added to in its place: every node's
  // commands are complete.  Done when the makefile has been read; adding
  // text afterwards works as before, and wants another call.
  void finish_text();

  // Makes room in the index for about `nodes` nodes, so that it need not
  // grow while they are made.
  void reserve(std::size_t nodes);

  // Reports the -d listing of every node.
  void dump_graph() const;

  // How many nodes there are.
  std::size_t size() const { return nodes_.size(); }

 private:
  // A node and the hash of its name, so that a probe looks at no node whose
  // hash differs.
  struct IndexSlot {
    std::uint32_t hash = 0;
    Node* node = nullptr;  // none: a free slot
  };
  Node* find_hashed(std::string_view key, std::uint32_t hash) const;
  void place(IndexSlot slot);
  // Makes `node` the one whose text is being added to.
  void open_text(Node* node);
  void grow_index();

  Pool<Node> nodes_;            // every node
  Pool<DepLink> links_;         // every dependency link
  text::Arena names_;           // every node's names and command text
  mutable std::string key_;     // the key being looked up
  Node* open_node_ = nullptr;   // the node whose command text is being added to, if any
  std::string open_text_;       // ... and that text so far
  std::vector<IndexSlot> index_;  // open addressing by name; the size is a power of two
  dos::Messages& messages_;
};

}  // namespace engine
