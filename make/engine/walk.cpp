#include "make/engine/walk.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "dos/stack_space.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/timestamps/lookup_time.h"

// The walk recurses from the roots, dependencies first, and does not keep
// results between visits of a node: every parent sees a result worked out
// afresh.  Walking a node again gives exactly what its last complete walk
// gave, though, when that walk never ran short of stack (so no cycle lies
// below the node) and the stack has room for all of it again: node stamps
// are resolved once, and rebuilt nodes write their commands once.  In that
// case the result is taken from the node's WalkMarks instead of walking
// the same sub-graph once for every path that leads to it, which keeps the
// walk linear in the size of the graph.  The only output of such a repeated
// walk would be the opening of the script, when it is not open yet.
//
// A graph deeper than the walk can go is another matter: once the walk has
// run out of stack, re-walking a node below which it ran out again gives a
// message for every path to the depth where it runs out, and a graph of
// two nodes to a level has 2^levels of them.  So, from then on, every node
// is walked in full once: later visits take the outcome of that walk
// (wherever they are met), and a node that cannot be walked deeper is named
// once.  Only graphs deeper than the walk's budget are walked so, and their
// walk then ends.

namespace engine {
namespace {

// A visit with less stack than this free goes no deeper.
constexpr std::size_t kStackMargin = 512;

void add_saturating(std::uint64_t& total, std::uint64_t more) {
  total = more > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                     : total + more;
}

}  // namespace

void Walk::node_time(Node* node) {
  if (node->time) return;
  timestamps::Lookup found = times_.lookup_time(node->name, node->spelling, node->fetched);
  if (found.time) {
    node->time = found.time;
    return;
  }
  if (found.message[0]) std::fprintf(stderr, "%s\n", found.message);
  if (settings_.debug && !(node->flags & NODE_ROOT) && !found.message[0])
    std::fprintf(stderr, "Can't get date for file '%s'\n", node->name);
  node->time = timestamps::zero_time;
}

// The visit of `node` cannot go deeper; says why (a cycle's node once).
void Walk::report_no_room(Node* node, bool in_cycle) {
  ++shortages_;
  if (node->walk.named_in_cycle && (in_cycle || walk_depth_ > kRecursionDepth)) return;
  if (walk_depth_ > kRecursionDepth || in_cycle) {
    std::fprintf(stderr, "MAKEFILE error, recursive dependency: \"%s\"\n", node->name);
    node->walk.named_in_cycle = true;
  } else {
    std::fputs("Out of RAM\n", stderr);
  }
}

// Whether a walk of `node` from here would go exactly as its last one.
bool Walk::repeats_known_walk(const Node* node, std::size_t free_here) const {
  const WalkMarks& marks = node->walk;
  if (marks.known && marks.after_shortage) return true;
  return marks.known && walk_depth_ + marks.levels_below <= settings_.walk_levels &&
         free_here >= marks.stack_below + kStackMargin;
}

// Counts `calls` hand-overs to the script writer that an earlier walk made,
// as this walk would have made them: the script is opened as they opened it.
void Walk::repeat_writes(std::uint64_t calls) {
  if (calls > 0) script_.ensure_script();
  add_saturating(write_calls_, calls);
}

// Takes the outcome of the node's last walk; true when it was rebuilt.
bool Walk::repeat_known_walk(const Node* node, std::size_t free_here) {
  const WalkMarks& marks = node->walk;
  repeat_writes(marks.write_calls);
  deepest_level_ = std::max(deepest_level_, walk_depth_ + marks.levels_below);
  least_free_ = std::min(least_free_, free_here - marks.stack_below);
  return marks.rebuilt;
}

// Walks the node's dependencies, writes its commands when it is rebuilt,
// and records the outcome; true when it was rebuilt.
bool Walk::walk_in_full(Node* node, std::size_t free_here) {
  WalkMarks& marks = node->walk;
  long shortages_before = shortages_;
  int outer_deepest = deepest_level_;
  std::size_t outer_least_free = least_free_;
  deepest_level_ = walk_depth_;
  least_free_ = free_here;

  ListWalk list{node, marks.under_way, free_here, write_calls_, walked_again_, walk_depth_};
  marks.under_way = &list;
  node_time(node);
  bool rebuilt;
  if (!node->deps && (node->flags & NODE_ROOT))
    rebuilt = true;  // a target without dependencies
  else
    rebuilt = walk_list(list);
  if (rebuilt) {
    script_.write_commands(node);
    add_saturating(write_calls_, 1);
  }
  marks.under_way = list.outer;

  if (shortages_ == shortages_before || stack_ran_out_) {
    // (A walk under a walk of the same node's list changes nothing that a
    // visit gives: the node is on the stack until the outer walk ends.)
    if (marks.known && !list.outer) ++walked_again_;
    marks.known = true;
    marks.after_shortage = shortages_ != shortages_before;
    marks.rebuilt = rebuilt;
    marks.levels_below = deepest_level_ - walk_depth_;
    marks.stack_below = free_here - least_free_;
    marks.write_calls = write_calls_ - list.writes_before;
  }
  deepest_level_ = std::max(outer_deepest, deepest_level_);
  least_free_ = std::min(outer_least_free, least_free_);
  return rebuilt;
}

// Visits the dependencies in list order; true when one makes the node out
// of date.
//
// Until the stack runs out, a walk that meets the node again below itself
// has gone round a cycle, and will go round it again until the stack runs
// out.  Every dependency that the shallower walk visited before the link it
// is on was walked to the end, so none leads back to a node on the stack;
// and if no node at all has been walked again in full since the shallower
// walk began, their outcomes still stand.  Visiting them again from here
// repeats those outcomes, as long as their walks fit in the levels and the
// stack left below this visit (the stack they take is the same at any
// depth).  So the walk takes what they gave from the shallower walk, and
// goes on at its link.
bool Walk::walk_list(ListWalk& list) {
  const timestamps::FileTime& stamp = *list.node->time;
  const DepLink* link = list.node->deps;
  bool rebuilt = false;
  if (resumes_outer_walk(list)) {
    const ListWalk& outer = *list.outer;
    link = outer.link;
    rebuilt = outer.rebuilt;
    repeat_writes(outer.write_calls);
    deepest_level_ = std::max(deepest_level_, outer.deepest_level - outer.level + list.level);
    least_free_ = std::min(least_free_, outer.least_free - (outer.free_here - list.free_here));
  }
  for (; link; link = link->next) {
    list.link = link;
    list.rebuilt = rebuilt;
    list.write_calls = write_calls_ - list.writes_before;
    list.deepest_level = deepest_level_;
    list.least_free = least_free_;
    bool had_room = !stack_ran_out_;
    if (walk_node(link->node, stamp)) rebuilt = true;
    if (had_room && stack_ran_out_) {
      if (walk_rest(list, link)) rebuilt = true;
      break;
    }
  }
  return rebuilt;
}

// Whether the walk of the list can take what the shallower walk of the same
// list gave for the links before the one it is on (see walk_list).
bool Walk::resumes_outer_walk(const ListWalk& list) const {
  const ListWalk* outer = list.outer;
  if (!outer || stack_ran_out_ || outer->walked_again != walked_again_ || list.free_here > outer->free_here)
    return false;
  // The visits before its link reached this many levels below the node, and
  // left this little stack free: there must be room for them here too.
  int levels = outer->deepest_level - outer->level;
  std::size_t drop = outer->free_here - list.free_here;
  return list.level + levels <= settings_.walk_levels && outer->least_free >= drop + kStackMargin;
}

// Visits the dependencies after `after`, below which the stack ran out;
// true when one of them makes the node out of date.
//
// A walk round a cycle ends with every walk of the cycle's lists on the
// stack at once, each at the link that leads on round it, and each then
// visits the rest of its list.  A visit that goes on sets the outcome of
// the nodes it reaches for good: visiting them again gives the same
// outcome, and nothing else, as long as no node has been walked again in
// full since.  So a shallower walk of the same rest takes what the deeper
// one found, and visits only the dependencies that the deeper one could not
// walk: those on the stack then (once each: they are named by now, and
// visits of one give the same outcome), and those met past the walk's
// budget (every time, since such a visit may have something to say each
// time).  A cycle is then walked back in time proportional to its depth
// plus the lengths of its lists, not to their product.
bool Walk::walk_rest(ListWalk& list, const DepLink* after) {
  const timestamps::FileTime& stamp = *list.node->time;
  RestOfList rest;
  rest.after = after;
  rest.walked_again = walked_again_;
  std::unordered_set<const Node*> on_stack;  // listed in rest.passed_over already
  auto visit = [&](Node* dep) {
    std::uint64_t writes_before = write_calls_;
    bool out_of_date = walk_node(dep, stamp);
    if (!passed_over_) {
      if (out_of_date) rest.rebuilt = true;
      add_saturating(rest.write_calls, write_calls_ - writes_before);
    } else if (!dep->walk.under_way || on_stack.insert(dep).second) {
      rest.passed_over.push_back(dep);
    }
  };

  std::unique_ptr<RestOfList> deeper = std::move(list.deeper_rest);
  if (deeper && deeper->after == after && deeper->walked_again == walked_again_) {
    RestOfList& found = *deeper;
    rest.rebuilt = found.rebuilt;
    rest.write_calls = found.write_calls;
    repeat_writes(found.write_calls);
    for (Node* dep : found.passed_over) visit(dep);
  } else {
    for (const DepLink* link = after->next; link; link = link->next) visit(link->node);
  }
  bool rebuilt = rest.rebuilt;
  if (list.outer) list.outer->deeper_rest = std::make_unique<RestOfList>(std::move(rest));
  return rebuilt;
}

bool Walk::walk_node(Node* node, const timestamps::FileTime& parent_time) {
  ++walk_depth_;
  bool result = false;
  std::size_t free_here = dos::free_stack();
  deepest_level_ = std::max(deepest_level_, walk_depth_);
  least_free_ = std::min(least_free_, free_here);
  bool passed_over = true;
  if (stack_ran_out_ && node->walk.under_way) {
    report_no_room(node, true);
  } else if (walk_depth_ > settings_.walk_levels || free_here < kStackMargin) {
    stack_ran_out_ = true;
    report_no_room(node, false);
  } else {
    bool rebuilt = repeats_known_walk(node, free_here) ? repeat_known_walk(node, free_here)
                                                        : walk_in_full(node, free_here);
    result = rebuilt || settings_.all_obsolete || timestamps::compare_time(*node->time, parent_time) > 0;
    passed_over = false;
  }
  passed_over_ = passed_over;
  --walk_depth_;
  return result;
}

void Walk::run_roots() {
  if (!graph_.first_root) {
    std::fputs("No changes.\n", stdout);
    return;
  }
  if (settings_.module_names.empty()) {
    walk_node(graph_.first_root, timestamps::max_time);
  } else {
    for (const std::string& name : settings_.module_names) {
      Node* node = graph_.find_node(name);
      if (!node)
        std::fprintf(stderr, "Can't find root '%s'.\n", name.c_str());
      else if (!(node->flags & NODE_ROOT))
        std::fprintf(stderr, "'%s' is not a root!\n", node->name);
      else
        walk_node(node, timestamps::max_time);
    }
  }
  if (script_.script_open())
    script_.finish_script();
  else if (!script_.failed())  // a script that could not be created is reported already
    std::fputs("No changes.\n", stdout);
}

}  // namespace engine
