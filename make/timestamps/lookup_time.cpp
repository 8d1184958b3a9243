#include "make/timestamps/lookup_time.h"

#include <cstdint>
#include <cstdio>

#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/timestamps/arc_time.h"
#include "make/timestamps/dir_time.h"
#include "make/timestamps/file_time.h"
#include "make/versionlib/library_date.h"

int lookup_time(Node* node) {
  std::uint16_t time = 0, date = 0;
  char* name = node->name.data();
  if (dir_time(name, &time, &date) == -1 && arc_time(name, &time, &date) == -1) {
    int result = kovadate(name, &time, &date);
    if (result < 0) {
      if (result == -1) lib_message[0] = '\0';  // not a library reference: nothing to say
      return -1;
    }
  }
  node->time = new_time(time, date);
  return 0;
}

void node_time(Node* node) {
  lib_message[0] = '\0';
  if (node->time) return;
  if (lookup_time(node) == 0) return;
  if (lib_message[0]) std::fprintf(stderr, "%s\n", lib_message);
  if (settings.debug && !(node->flags & NODE_ROOT) && !lib_message[0])
    std::fprintf(stderr, "Can't get date for file '%s'\n", node->name.c_str());
  node->time = zero_time;
}
