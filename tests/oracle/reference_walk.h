// The walk of dosmake written plainly from its rules (make/engine/walk.h),
// without any of the real walk's shortcuts: a recursive walk that visits
// every dependency along every path.  The tests and a fuzz target compare
// the real walk with it on many graphs; it takes time exponential in the
// depth of a graph, so it is only for small ones.
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "make/engine/make_run.h"

namespace oracle {

// Thrown when the reference walk has visited more nodes than it was allowed.
struct TooLong : std::runtime_error {
  TooLong() : std::runtime_error("the reference walk took too long") {}
};

class ReferenceWalk {
 public:
  // Walks the graph of a run (read already) with its settings, script,
  // lookups and messages; gives up (TooLong) after `most_visits` visits.
  explicit ReferenceWalk(const engine::MakeRun::Parts& run, std::uint64_t most_visits = UINT64_MAX)
      : run_(run), most_visits_(most_visits) {}

  // What Walk::run_roots does, with this walk.
  void run_roots();

 private:
  bool visit(engine::Node* node, const timestamps::FileTime& parent_time, int level);
  bool cut(engine::Node* node);
  bool out_of_date(const engine::Node* node, bool rebuilt, const timestamps::FileTime& parent_time) const;

  engine::MakeRun::Parts run_;
  std::uint64_t most_visits_;
  std::uint64_t visits_ = 0;
  bool ran_out_ = false;
  std::unordered_map<const engine::Node*, int> under_way_;
  std::set<const engine::Node*> named_;
  // What each walk that began after the walk ran out of room found: rebuilt or not.
  std::unordered_map<const engine::Node*, bool> walked_after_;
};

}  // namespace oracle
