// One run of dosmake: its settings, the makefile's macros and graph, the
// time lookups, the script and the walk, all owned here.  Nothing of a run
// outlives it, so a process may make as many runs as it likes (the tests
// and the fuzz targets do).
#pragma once

#include "dos/file_system.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/engine/walk.h"
#include "make/timestamps/lookup_time.h"

namespace engine {

class MakeRun {
 public:
  // A run with `settings`.  The library lookups trace when they say so at
  // this point; the rest reads them as it goes.
  explicit MakeRun(const RunSettings& settings);
  MakeRun(const MakeRun&) = delete;
  MakeRun& operator=(const MakeRun&) = delete;

  // Opens `name` as the makefile, reads it and runs the walk: 0, or -1 (and
  // nothing else done) when it cannot be opened.  With fetch threads, the
  // directory's answer for every name is fetched while the makefile is read
  // (and what is left after it by several threads), so that the walk finds
  // them ready; nothing is printed then, and the walk prints what it always
  // printed.
  int run_makefile(const char* name);

  RunSettings settings;
  MacroTable macros;
  NodeGraph graph;

 private:
  // Every directory is read once.  While the makefile is read with fetch
  // threads, the fetcher holds it (the reader has no way to it, and the
  // lookups below are not asked then).
  std::unique_ptr<dos::FileSystem> fs_ = std::make_unique<dos::FileSystem>(true);

 public:
  timestamps::TimeLookup times{*fs_, settings.debug};
  ScriptWriter script{settings, macros, *fs_};
  Walk walk{settings, graph, script, times};

 private:
  // The script file was just begun, to take the entry at `path`: a name
  // that may find that entry (its last component is the script's name as
  // typed or as on disk) is looked up afresh, so that it shows the script's
  // time, as it would have without the fetch.  (A name that leads to a
  // symbolic link is never fetched ahead; the other names of an old file
  // keep it.)
  void forget_fetched_script(const std::string& path);
};

}  // namespace engine
