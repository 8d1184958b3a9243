// What the out-of-date walk (walk.h) keeps on every node of the graph.
#pragma once

#include <cstdint>

namespace engine {

struct WalkMarks {
  std::int32_t under_way = -1;    // the frame of the innermost walk of the node in progress, or -1
  bool named = false;             // a recursion message has named it
  bool settled = false;           // a walk of it has ended with an outcome that holds wherever it is met
  bool settled_rebuilt = false;   // ... and found it out of date
  std::uint32_t passed_over = 0;  // the rest of a list (rest_of_list.h) that holds it among its visits to make again
};

}  // namespace engine
