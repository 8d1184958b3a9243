// One run of dosmake: its settings, the makefile's macros and graph, the
// time lookups, the script and the walk, all owned here.  Nothing of a run
// outlives it, so a process may make as many runs as it likes (the tests
// and the fuzz targets do).
//
// Errors, in all of make/engine: the run goes on after nearly every failure,
// having said what went wrong through its messages (dos/messages.h); what
// the exit status must know is kept where it happened (ScriptWriter::
// failed, the Outcome of run_makefile), and command_line.cpp decides the
// status.  Only running out of memory ends the run at once (status 1).
// Nothing throws.
#pragma once

#include <functional>
#include <memory>

#include "dos/file_system.h"
#include "dos/messages.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/engine/walk.h"
#include "make/timestamps/lookup_time.h"

namespace engine {

class MakeRun {
 public:
  // A run with `settings`, which says everything through `messages`.  The
  // library lookups trace when the settings say so at this point; the rest
  // reads them as it goes.
  MakeRun(const RunSettings& settings, dos::Messages& messages);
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
  // that the walk finds them ready; nothing is said then, and the walk says
  // what it always said.
  Outcome run_makefile(const char* name);

  // run_makefile with another walk of the roots than `walk` (the tests'
  // reference walk).
  Outcome run_makefile(const char* name, const std::function<void()>& run_roots);

  RunSettings settings;
  dos::Messages& messages;
  MacroTable macros{messages};
  NodeGraph graph{messages};

 private:
  // Every directory is read once.  While the makefile is read with fetch
  // threads, the fetcher holds it (the reader has no way to it, and the
  // lookups below are not asked then).
  std::unique_ptr<dos::FileSystem> fs_ = std::make_unique<dos::FileSystem>(true);

 public:
  timestamps::TimeLookup times{*fs_, settings.debug, messages};
  ScriptWriter script{settings, macros, *fs_, messages};
  Walk walk{settings, graph, script, times, messages};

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
