// Giving a node its time stamp: from the directory, from an ARC archive
// member, or from a version in a KOVA library, in that order.
#pragma once

struct Node;

// Tries the three sources for the node's name; on success gives the node a
// stamp of its own and returns 0, else returns -1.
int lookup_time(Node* node);

// Makes sure the node has a stamp: resolved once, with the library lookup's
// message (or, with -d, "Can't get date" for a missing file that is not a
// target) when none is found, and then the shared zero stamp.
void node_time(Node* node);
