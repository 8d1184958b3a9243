// The settings of one run of dosmake, taken from its command line.
#pragma once

#include <string>
#include <vector>

namespace engine {

// The most module names the command line may give.
constexpr int kMaxModuleNames = 50;

struct RunSettings {
  bool all_obsolete = false;                 // -a: every dependency counts as newer than its parent
  bool debug = false;                        // -d: list the graph after the run; traces and messages
  bool script_to_stdout = false;             // -n: the script goes to standard output
  std::string script_name = "make$$$$.bat";  // -o: the script file, named again in its last line
  bool has_makefile_name = false;            // -f was given
  std::string makefile_name;                 // -f: the makefile, upper-cased
  std::string makefile_as_typed;             // -f: ... as typed, for the warnings of --lint
  std::vector<std::string> module_names;     // the roots to walk, upper-cased, in command-line order
  bool unknown_switch = false;               // a switch was reported as unknown
  bool explain = false;                      // --explain: say why each target is rebuilt
  bool graph = false;                        // --graph: draw the graph (DOT) instead of writing a script
  bool lint = false;                         // --lint: warn of what the makefile may not mean
  int fetch_threads = 0;                     // threads that fetch time stamps ahead of the walk; 0: none
  // How deep the walk goes round a cycle before it names a node as a
  // recursive dependency (walk.h): far beyond any real makefile.  (The fuzz
  // targets and tests lower it, to go round cycles faster.)
  int walk_levels = 5000;
};

}  // namespace engine
