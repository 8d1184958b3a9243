// The out-of-date walk: from the roots down, dependencies first.
#pragma once

struct Node;
struct FileTime;

// The deepest the walk goes before it counts as out of stack: a budget of
// its own, far beyond any real makefile, so that a dependency cycle ends in
// the recursion message long before the real stack could run out.
constexpr int kWalkLevels = 5000;

// Above this depth, running out of stack is reported as a recursive
// dependency rather than as a lack of memory.
constexpr int kRecursionDepth = 200;

// Walks the roots (the module names, or the first target), then ends the
// script, or reports that nothing changed.
void run_roots();

// Walks one node; true when its parent, whose stamp is `parent_time`, must
// be rebuilt on its account.
bool walk_node(Node* node, const FileTime* parent_time);

// Forgets the walk state (tests only).
void reset_walk();
