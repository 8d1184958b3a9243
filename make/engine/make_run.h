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

  // What became of a makefile.
  enum class Outcome {
    read,        // read, and the walk run
    not_opened,  // it could not be opened; nothing else was done
    utf16,       // it is UTF-16 text (it begins with that byte-order mark): not read
  };

  // Opens `name` as the makefile, reads it and runs the walk.  A UTF-8
  // byte-order mark at its start is no part of its first line.  With fetch
  // threads, the directory's answer for every name is fetched while the
  // makefile is read (and what is left after it by several threads), so
  // that the walk finds them ready; nothing is printed then, and the walk
  // prints what it always printed.
  Outcome run_makefile(const char* name);

  RunSettings settings;
  dos::FileSystem fs{true};  // every directory is read once
  MacroTable macros;
  NodeGraph graph;
  timestamps::TimeLookup times{fs, settings.debug};
  ScriptWriter script{settings, macros, fs};
  Walk walk{settings, graph, script, times};

 private:
  // The script file was just made or emptied: a name that may be its name
  // (every name, when the file has other names too) is looked up afresh, so
  // that it shows the script's time, as it would have without the fetch.
  // (A name that leads to a symbolic link is never fetched ahead.)
  void forget_fetched_script(bool other_names);
};

}  // namespace engine
