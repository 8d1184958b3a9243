#include "make/engine/makefile_reader.h"

#include <cstdio>
#include <cstring>

#include "dos/messages.h"
#include "dos/text_reader.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/text_scan.h"
#include "text/ascii.h"

namespace engine {
namespace {

// A rule line "target : deps...": the previous target gets the ~AFTER text,
// the new one loses any earlier command text and starts with ~BEFORE.
Node* begin_rule(NodeGraph& graph, const MacroTable& macros, Node* previous, char* target, char** cursor) {
  graph.add_commands(previous, macros.lookup_macro("~AFTER"));
  Node* node = graph.get_node(target);
  if (!graph.first_root) graph.first_root = node;
  graph.clear_commands(node);
  graph.add_commands(node, macros.lookup_macro("~BEFORE"));
  node->flags |= NODE_ROOT;
  while (char* word = next_word(cursor)) graph.add_dep(node, word);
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

void read_makefile(dos::TextReader& makefile, NodeGraph& graph, MacroTable& macros, dos::Messages& messages) {
  char raw[kLineSize];
  char line[kLineSize];
  Node* current_node = nullptr;
  while (makefile.get_line(raw, kLineSize)) {
    macros.expand_macros(raw, line, kLineSize, '#');
    strip_line(line, '!');
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';

    if (text::is_white(line[0])) {
      graph.add_commands(current_node, line + 1);
      continue;
    }
    char* cursor = line;
    char* first = next_word(&cursor);
    if (!first) continue;
    char* second = next_word(&cursor);
    if (!second) {
      graph.add_dep(current_node, first);
    } else if (std::strcmp(second, "=") == 0) {
      macro_line(macros, first, cursor, messages);
    } else if (std::strcmp(second, ":") == 0) {
      current_node = begin_rule(graph, macros, current_node, first, &cursor);
    } else {
      // "a b c...": the first two words go in swapped order.
      graph.add_dep(current_node, second);
      graph.add_dep(current_node, first);
      while (char* word = next_word(&cursor)) graph.add_dep(current_node, word);
    }
  }
  graph.add_commands(current_node, macros.lookup_macro("~AFTER"));
  graph.finish_text();
}

}  // namespace engine
