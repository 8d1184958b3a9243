// One run of dosmake: the makefile's macros and graph, the time lookups,
// the script and the walk, all owned here, over the settings, the messages
// and the disk it is given.  Nothing of a run outlives it, so a process may
// make as many runs as it likes (the tests and the fuzz targets do).
//
// Errors, in all of make/engine: the run goes on after nearly every failure,
// having said what went wrong through its messages (dos/messages.h); what
// the exit status must know is kept where it happened (script_failed(),
// the Outcome of run_makefile), and make_main.cpp decides the status.  Only
// running out of memory ends the run at once (status 1).  Nothing throws.
#pragma once

#include "dos/disk.h"
#include "dos/messages.h"
#include <optional>

#include "make/engine/lint.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/engine/walk.h"
#include "make/timestamps/lookup_time.h"

namespace engine {

class MakeRun {
 public:
  // A run with `settings`, which says everything through `messages` and
  // finds and writes files on `disk`; all three outlive it, and the disk
  // serves this run alone (the run names its nodes to it: Disk::prefetch).
  // The library lookups trace when the settings say so at this point; the
  // rest reads them as it goes.
  MakeRun(const RunSettings& settings, dos::Messages& messages, dos::Disk& disk);
  // Closes the makefile, if it is open.
  ~MakeRun();
  MakeRun(const MakeRun&) = delete;
  MakeRun& operator=(const MakeRun&) = delete;

  // What became of a makefile.
  enum class Outcome {
    read,        // read, and the walk run
    not_opened,  // it could not be opened; nothing else was done
    utf16,       // it is UTF-16 text (it begins with that byte-order mark): not read
  };

  // Reads the makefile `name` (read_makefile) and, when it was read, walks
  // its roots (walk_roots).
  Outcome run_makefile(const char* name);

  // Opens `name` as the makefile and reads it; a UTF-8 byte-order mark at
  // its start is no part of its first line.  Every node is named to the
  // disk as the makefile names it, so that its time stamp may be found
  // meanwhile (with fetch threads, dos/real_disk.h); the walk says what it
  // always said.  The makefile stays open until the walk has ended.  The
  // first half of run_makefile.
  Outcome read_makefile(const char* name);

  // Walks the roots and ends the script, or says that nothing changed;
  // closes the makefile.  The second half of run_makefile.
  void walk_roots();

  // Reports the -d listing of every node.
  void dump_graph() const;

  // Reports the graph in DOT, as the walk left it (--graph), to `to`.
  void draw_graph(dos::Messages& to) const;

  // True when the script could not be created or written.
  bool script_failed() const;

  // True when the walk reported an error: a module name that names no
  // target, or a recursive dependency.
  bool walk_reported_error() const;

  // The parts of the run, for the tests: the engine's unit tests look into
  // them, and the reference walk of tests/oracle walks them in place of
  // walk_roots.
  struct Parts {
    const RunSettings& settings;  // what the run was given
    dos::Messages& messages;      // ...
    MacroTable& macros;           // the makefile's macros
    NodeGraph& graph;             // the makefile's nodes
    ScriptWriter& script;         // the script being written
    Walk& walk;                   // the walk, and the stamps of the nodes (Walk::node_time)
  };
  Parts parts_for_tests();

 private:
  // In the order of construction: each takes those before it.
  const RunSettings& settings_;
  dos::Messages& messages_;
  dos::Disk& disk_;
  MacroTable macros_{messages_};
  NodeGraph graph_{messages_};
  timestamps::TimeLookup times_{disk_, settings_.debug, messages_};
  ScriptWriter script_{settings_, macros_, disk_, messages_};
  Walk walk_{settings_, graph_, script_, times_, messages_};
  int makefile_ = -1;  // the makefile's handle, while it is open
  std::optional<Lint> lint_;  // with --lint, from the makefile's first line to the walk's end
  // Closes the makefile, if it is open.
  void close_makefile();
};

}  // namespace engine
