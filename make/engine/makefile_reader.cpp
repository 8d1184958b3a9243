#include "make/engine/makefile_reader.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "dos/disk.h"
#include "dos/messages.h"
#include "dos/text_reader.h"
#include "make/engine/lint.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/text_scan.h"
#include "text/ascii.h"

namespace engine {
namespace {

// The names of the makefile as nodes of the graph: each node made is named
// to the disk at once, so that its stamp may be found while the rest of
// the makefile is read.
class Names {
 public:
  Names(NodeGraph& graph, dos::Disk& disk, dos::Messages& messages) : graph_(graph), disk_(disk), messages_(messages) {}

  // The makefile's line being read.
  int line = 0;

  // The node of `name`, made if need be.
  Node* node(std::string_view name) {
    bool made = false;
    Node* node = graph_.get_node(name, &made);
    if (made) {
      node->line = line;
      disk_.prefetch(node->spelling);
    }
    return node;
  }

  // Puts the node of `name` at the head of `node`'s dependencies.  With no
  // node, says that there is no current root.
  void add_dep(Node* node, std::string_view name) {
    if (!node) {
      messages_.diagnose("No current root, can't add dependency '%s'\n", text::upper_cased(name).c_str());
      return;
    }
    graph_.add_dep(node, this->node(name));
  }

 private:
  NodeGraph& graph_;
  dos::Disk& disk_;
  dos::Messages& messages_;
};

// A rule line "target : deps...": the previous target gets the ~AFTER text,
// the new one loses any earlier command text and starts with ~BEFORE.
Node* begin_rule(NodeGraph& graph, Names& names, const MacroTable& macros, Node* previous, char* target,
                 char** cursor) {
  graph.add_commands(previous, macros.lookup_macro("~AFTER"));
  Node* node = names.node(target);
  if (!graph.first_root) graph.first_root = node;
  graph.clear_commands(node);
  graph.add_commands(node, macros.lookup_macro("~BEFORE"));
  node->flags |= NODE_ROOT;
  while (char* word = next_word(cursor)) names.add_dep(node, word);
  return node;
}

// A macro line "NAME = value": defines NAME, or undefines it when nothing
// follows the '='.  The value is the rest of the line as it stands.
void macro_line(MacroTable& macros, char* name, char* rest, dos::Messages& messages) {
  if (*rest) {
    macros.define_macro(name, rest);
  } else if (macros.undefine_macro(name) < 0) {
    messages.diagnose("Can't undefine macro '%s'\n", name);
  }
}

}  // namespace

void read_makefile(dos::TextReader& makefile, NodeGraph& graph, MacroTable& macros, dos::Disk& disk,
                   dos::Messages& messages, Lint* lint) {
  Names names(graph, disk, messages);
  char raw[kLineSize];
  char line[kLineSize];
  Node* current_node = nullptr;
  bool line_ended = true;  // the part read last ended its line
  while (makefile.get_line(raw, kLineSize)) {
    if (line_ended) ++names.line;
    line_ended = std::strchr(raw, '\n') != nullptr;
    macros.expand_macros(raw, line, kLineSize, '#');
    strip_line(line, '!');
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    if (lint) lint->line(names.line, raw, line);

    if (text::is_white(line[0])) {
      graph.add_commands(current_node, line + 1);
      continue;
    }
    char* cursor = line;
    char* first = next_word(&cursor);
    if (!first) continue;
    char* second = next_word(&cursor);
    if (!second) {
      names.add_dep(current_node, first);
    } else if (std::strcmp(second, "=") == 0) {
      macro_line(macros, first, cursor, messages);
    } else if (std::strcmp(second, ":") == 0) {
      current_node = begin_rule(graph, names, macros, current_node, first, &cursor);
    } else {
      // "a b c...": the first two words go in swapped order.
      names.add_dep(current_node, second);
      names.add_dep(current_node, first);
      while (char* word = next_word(&cursor)) names.add_dep(current_node, word);
    }
  }
  graph.add_commands(current_node, macros.lookup_macro("~AFTER"));
  graph.finish_text();
}

}  // namespace engine
