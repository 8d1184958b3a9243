// Why a target is rebuilt, in words (dosmake --explain): said once for each
// target, when the walk first finds it out of date, in the order of the
// script.
#pragma once

#include <string>

namespace engine {

struct Node;

// The reason `node` is rebuilt, as one line without its newline: the first
// dependency in its list that makes it out of date (one rebuilt, or one
// newer, with both stamps), else -a, else that it is a target without
// dependencies.  The node's dependencies have been walked.
std::string why_rebuilt(const Node& node, bool all_obsolete);

}  // namespace engine
