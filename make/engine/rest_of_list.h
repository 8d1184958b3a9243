// The walk once it has run out of room (walk.h, rules 2 to 5): every walk
// under way then finishes the rest of its list, from the link below which
// the walk ran out of room.  A walk round a cycle holds the same node at
// many levels, each with the same rest of the same list: the rest walked at
// one level hands the level above what it found, so that the level above
// visits again only what may give otherwise there, and a cycle is unwound
// in time proportional to its depth plus the lengths of its lists.
//
// A visit of the rest gives either an outcome that holds wherever the node
// is met from then on (a settled walk: rule 5), which the level above takes
// as it is, or a visit that went no deeper because the node was under way
// (rule 3), which the level above, where fewer walks are under way, makes
// again.  Such a visit is made again once for each node, however often the
// list names it: between two visits of one node in one rest nothing the
// visits depend on changes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct DepLink;
struct Node;
struct VisitOutcome;

class RestOfList {
 public:
  // Begins the rest of a list after `after`.  `deeper` is what the walk of
  // the same node one level of a cycle below found for its rest, if any;
  // when it is the rest after the same link, what settled there holds here
  // too.  *rebuilt is set when that makes the node out of date.  `id` is
  // a number no other rest of the walk has had (rests are walked one at a
  // time: none begins while another is under way above it).
  static std::unique_ptr<RestOfList> begin(const DepLink* after, std::unique_ptr<RestOfList> deeper, bool* rebuilt,
                                           std::uint32_t id);

  // The next dependency to visit, or null at the end of the rest.
  Node* next();

  // Takes what the visit of `dep` (given by next()) gave.
  void take(Node* dep, const VisitOutcome& outcome);

 private:
  RestOfList(const DepLink* after, std::uint32_t id) : after_(after), id_(id) {}

  const DepLink* after_;                  // the link before the rest
  const DepLink* next_link_ = nullptr;    // the next link to visit, when the rest is walked link by link
  std::vector<Node*> again_;              // ... else the visits made again, from `deeper`'s passed_over_
  std::size_t next_again_ = 0;            // ... and how many of them were handed out
  bool rebuilt_ = false;                  // a settled visit made the node out of date
  std::vector<Node*> passed_over_;        // the visits that went no deeper, each node once, in list order
  std::uint32_t id_;                      // tells this rest's marks (WalkMarks::passed_over) from others'
};

}  // namespace engine
