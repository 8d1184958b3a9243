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
  std::vector<std::string> module_names;     // the roots to walk, upper-cased, in command-line order
  int fetch_threads = 0;                     // threads that fetch time stamps ahead of the walk; 0: none
  // The deepest the walk goes before it counts as out of stack: a budget of
  // its own, far beyond any real makefile, so that a dependency cycle ends in
  // the recursion message long before the real stack could run out.  (The
  // fuzz targets lower it, to go round cycles faster.)
  int walk_levels = 5000;
};

}  // namespace engine
