// The node graph: one node for every target and every file a makefile names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct FileTime;
struct DepLink;

// Node flags.
constexpr std::uint8_t NODE_REBUILT = 1;  // its command text has been handled by the walk
constexpr std::uint8_t NODE_ROOT = 2;     // it was named left of a colon (a target)

// What the walk keeps about a node besides its flags: whether a walk of it
// is under way, and what its last complete walk found.
struct WalkMarks {
  int active = 0;                 // walks of this node in progress (above 0: it is on the stack)
  bool named_in_cycle = false;    // a recursion message has named it
  bool known = false;             // walked to the end once without running short of stack
  bool rebuilt = false;           // ... and found out of date
  int levels_below = 0;           // ... reaching this many levels below it
  std::size_t stack_below = 0;    // ... using this many bytes of stack below it
  std::uint64_t write_calls = 0;  // ... handing this many rebuilt nodes to the script writer
};

struct Node {
  std::string name;                     // upper case; unique within node_list
  std::optional<std::string> commands;  // zero or more lines, each ending in '\n'; none until text is added
  FileTime* time = nullptr;             // none until the walk resolves it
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

// Every node, newest first.
extern Node* node_list;
// The first node ever named left of a colon; the default root.
extern Node* first_root;

// The node whose name equals `name` exactly, or null.  Callers pass
// upper-case names.
Node* find_node(const char* name);

// Upper-cases `name` in place and returns its node, creating one at the
// head of node_list when there is none.
Node* get_node(char* name);

// Upper-cases `name` in place and puts a link to its node (created if need
// be) at the head of `node`'s dependencies.  With no node, reports that
// there is no current root.
void add_dep(Node* node, char* name);

// Appends `text`, without the white space at its start, to the node's
// command text, ending it with a newline if it does not end in one.
// Nothing happens when the node or the text is null.
void add_commands(Node* node, const char* text);

// Writes the -d listing of every node to standard output.
void dump_graph();

// Forgets the whole graph (tests only).
void reset_graph();
