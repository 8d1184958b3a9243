/*
 * Turns the program's arguments into run settings, and answers requests for help. One pass goes
 * through them left to right, setting flags and collecting upcased module names. An unknown switch
 * is reported and flagged but the scan goes on; a missing makefile name or one module name too
 * many ends it with false, and what was set before that stays set.
 */
#include "make/engine/command_line.h"

#include <cstring>
#include <string>

#include "dos/messages.h"
#include "make/engine/run_settings.h"
#include "text/ascii.h"

namespace engine {

bool scan_arguments(int argc, char** argv, RunSettings& settings, dos::Messages& messages) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    // The long options, which the DOS program never had.
    if (std::strcmp(arg, "--explain") == 0) {
      settings.explain = true;
    } else if (std::strcmp(arg, "--graph") == 0) {
      settings.graph = true;
    } else if (std::strcmp(arg, "--lint") == 0) {
      settings.lint = true;
    } else if (arg[0] == '-') {
      // Only the first letter counts, in either case: "-nd" sets script_to_stdout and leaves debug
      // alone.
      switch (text::to_upper(arg[1])) {
        case 'A': settings.all_obsolete = true; break;
        case 'D': settings.debug = true; break;
        case 'N': settings.script_to_stdout = true; break;
        case 'F':
          if (i + 1 >= argc) {
            messages.diagnose("-f needs filename argument.\n");
            return false;
          }
          // Assigned before the upcasing, so makefile_as_typed keeps the case given. Stepping `i`
          // here keeps the loop from taking the name for a module; the next argument is used
          // whatever it looks like, so "-f -n" names a makefile "-n".
          settings.makefile_as_typed = settings.makefile_name = argv[++i];
          text::upcase(settings.makefile_name);
          settings.has_makefile_name = true;
          break;
        // The name is joined to the letter and keeps its case: "-oOut.bat" gives "Out.bat".
        case 'O': settings.script_name = arg + 2; break;
        // The switch letter as typed; a lone "-" has none, and its message
        // names none (rather than the NUL byte that ends the argument).
        default:
          messages.diagnose("Unknown switch: %.1s\n", arg + 1);
          settings.unknown_switch = true;
          break;
      }
    } else {
      // Checked before the push, so the list never grows past kMaxModuleNames.
      if (settings.module_names.size() >= kMaxModuleNames) {
        messages.diagnose("Too many module names.\n");
        return false;
      }
      std::string name = arg;
      text::upcase(name);
      settings.module_names.push_back(std::move(name));
    }
  }
  return true;
}

bool asks_for_help(const char* arg) {
  if (arg[0] == '?' || std::strcmp(arg, "/?") == 0 || std::strcmp(arg, "--help") == 0) return true;
  // A lone "-" has the ending NUL as arg[1], which matches neither letter.
  return arg[0] == '-' && (arg[1] == '?' || text::to_upper(arg[1]) == 'H');
}

void usage(dos::Messages& messages) {
  messages.write(dos::Channel::report,
      "MAKE - Maintain seperate source files\n\n"
      "SYNOPSIS\n"
      "   MAKE [-f file] [-a] [-n] [-d] [name] ...\n"
      "      f: use 'file' instead of default makefile\n"
      "      a: assume all modules are obsolete (recompile everything)\n"
      "      n: don't recompile, just list steps to recompile\n"
      "      d: debugging (print tree, file info)\n"
      "      name: module name to recompile\n\n"
      "   'secret' options (not to be used by humans):\n"
      "      -ofile       'file' is the script file to write to\n\n"
      "AUTHOR\n"
      "   Written for DOS by the makers of the original program.\n"
      "   Ported to Linux by the maintainers of this port.\n");
}

}  // namespace engine
