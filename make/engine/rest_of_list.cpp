/*
 * Walks the rest of one dependency list: begin() chooses between a deeper rest's passed-over nodes
 * and the links themselves, next() hands out from that source, and take() sorts each outcome.
 */
#include "make/engine/rest_of_list.h"

#include "make/engine/node_graph.h"
#include "make/engine/walk.h"

namespace engine {

std::unique_ptr<RestOfList> RestOfList::begin(const DepLink* after, std::unique_ptr<RestOfList> deeper,
                                              bool* rebuilt, std::uint32_t id) {
  std::unique_ptr<RestOfList> rest(new RestOfList(after, id));
  if (deeper && deeper->after_ == after) {
    rest->rebuilt_ = deeper->rebuilt_;
    // next_link_ stays null here, so next() ends when again_ runs out.
    rest->again_ = std::move(deeper->passed_over_);
    *rebuilt = *rebuilt || rest->rebuilt_;
  } else {
    rest->next_link_ = after->next;
  }
  return rest;
}

Node* RestOfList::next() {
  if (next_again_ < again_.size()) return again_[next_again_++];
  if (!next_link_) return nullptr;
  Node* dep = next_link_->node;
  next_link_ = next_link_->next;
  return dep;
}

void RestOfList::take(Node* dep, const VisitOutcome& outcome) {
  if (outcome.anywhere) {
    rebuilt_ = rebuilt_ || outcome.out_of_date;
  } else if (dep->walk.passed_over != id_) {
    // The mark keeps a node listed twice from entering passed_over_ twice.
    dep->walk.passed_over = id_;
    passed_over_.push_back(dep);
  }
}

}  // namespace engine
