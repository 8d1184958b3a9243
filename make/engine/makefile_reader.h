// Reading a makefile into the node graph and the macro table.
#pragma once

namespace dos {
class Disk;
class Messages;
class TextReader;
}

namespace engine {

class Lint;
class MacroTable;
class NodeGraph;

// The size of a makefile line buffer: 511 characters and a NUL.  Longer
// lines are read in parts of 511 characters, each handled as a line.
constexpr int kLineSize = 512;

// Reads the makefile to its end: every line is macro-expanded, stripped of
// escapes and comments, and taken as a command line, a macro line, a rule
// or a dependency line.  Every node is named to `disk` as it is made
// (Disk::prefetch), so that its time stamp may be found while the rest is
// read, with the line that named it first.  What goes wrong is said to
// `messages`; with `lint`, every line is shown to it as well.
void read_makefile(dos::TextReader& makefile, NodeGraph& graph, MacroTable& macros, dos::Disk& disk,
                   dos::Messages& messages, Lint* lint = nullptr);

}  // namespace engine
