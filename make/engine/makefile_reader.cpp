#include "make/engine/makefile_reader.h"

#include <cstdio>
#include <cstring>

#include "dos/text_reader.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/text_scan.h"

namespace {

// A rule line "target : deps...": the previous target gets the ~AFTER text,
// the new one loses any earlier command text and starts with ~BEFORE.
Node* begin_rule(Node* previous, char* target, char** cursor) {
  add_commands(previous, lookup_macro("~AFTER"));
  Node* node = get_node(target);
  if (!first_root) first_root = node;
  node->commands.reset();
  add_commands(node, lookup_macro("~BEFORE"));
  node->flags |= NODE_ROOT;
  while (char* word = next_word(cursor)) add_dep(node, word);
  return node;
}

// A macro line "NAME = value": defines NAME, or undefines it when nothing
// follows the '='.  The value is the rest of the line as it stands.
void macro_line(char* name, char* rest) {
  if (*rest) {
    define_macro(name, rest);
  } else if (undefine_macro(name) < 0) {
    std::fprintf(stderr, "Can't undefine macro '%s'\n", name);
  }
}

}  // namespace

void read_makefile(dos::TextReader& makefile) {
  char raw[kLineSize];
  char line[kLineSize];
  Node* current_node = nullptr;
  while (makefile.get_line(raw, kLineSize)) {
    expand_macros(raw, line, kLineSize, '#');
    strip_line(line, '!');
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';

    if (is_white(line[0])) {
      add_commands(current_node, line + 1);
      continue;
    }
    char* cursor = line;
    char* first = next_word(&cursor);
    if (!first) continue;
    char* second = next_word(&cursor);
    if (!second) {
      add_dep(current_node, first);
    } else if (std::strcmp(second, "=") == 0) {
      macro_line(first, cursor);
    } else if (std::strcmp(second, ":") == 0) {
      current_node = begin_rule(current_node, first, &cursor);
    } else {
      // "a b c...": the first two words go in swapped order.
      add_dep(current_node, second);
      add_dep(current_node, first);
      while (char* word = next_word(&cursor)) add_dep(current_node, word);
    }
  }
  add_commands(current_node, lookup_macro("~AFTER"));
}
