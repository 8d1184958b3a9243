#include "make/engine/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "dos/environment.h"
#include "dos/interrupts.h"
#include "dos/messages.h"
#include "make/engine/make_run.h"
#include "make/engine/out_of_memory.h"
#include "make/engine/run_settings.h"
#include "text/ascii.h"

namespace engine {
namespace {

// The makefiles tried, in order, when -f names none.
const char* const kDefaultMakefiles[] = {"makefile", "..makefile"};

// Exit statuses of a run that gets as far as choosing a makefile.
constexpr int kStatusDone = 0;       // a makefile was read and its script written (or nothing to do)
constexpr int kStatusNoMakefile = 1;  // no makefile could be opened, or it is UTF-16 text
constexpr int kStatusNoScript = 1;    // the script could not be created or written
constexpr int kStatusNoOutput = 1;    // standard output could not be written

// Scans the arguments into `settings`.  False when the run must end at once
// (the message has been written).
bool scan_arguments(int argc, char** argv, RunSettings& settings, dos::Messages& messages) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (arg[0] == '-') {
      switch (text::to_upper(arg[1])) {
        case 'A': settings.all_obsolete = true; break;
        case 'D': settings.debug = true; break;
        case 'N': settings.script_to_stdout = true; break;
        case 'F':
          if (i + 1 >= argc) {
            messages.diagnose("-f needs filename argument.\n");
            return false;
          }
          settings.makefile_name = argv[++i];
          text::upcase(settings.makefile_name);
          settings.has_makefile_name = true;
          break;
        case 'O': settings.script_name = arg + 2; break;
        // The switch letter as typed; a lone "-" has none, and its message
        // names none (rather than the NUL byte that ends the argument).
        default: messages.diagnose("Unknown switch: %.1s\n", arg + 1); break;
      }
    } else {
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

// How many threads fetch time stamps ahead of the walk: DOSMAKE_THREADS if
// it is set (0 fetches nothing ahead), else a few, as the machine has cores.
int fetch_threads() {
  if (const char* value = dos::get_env("DOSMAKE_THREADS"); value && *value) {
    long n = std::strtol(value, nullptr, 10);
    return n < 0 ? 0 : n > 64 ? 64 : static_cast<int>(n);
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 2 : cores > 8 ? 8 : static_cast<int>(cores);
}

// Whether `arg`, given alone, asks for the usage text: '?' and whatever
// follows it, as DOS had it; "/?" as Windows programs have it; the switches
// -? and -h (only the second character of a switch counts); and --help.
bool asks_for_help(const char* arg) {
  if (arg[0] == '?' || std::strcmp(arg, "/?") == 0 || std::strcmp(arg, "--help") == 0) return true;
  return arg[0] == '-' && (arg[1] == '?' || text::to_upper(arg[1]) == 'H');
}

}  // namespace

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

int make_main(int argc, char** argv) {
  install_out_of_memory_handler();
  dos::StandardMessages messages;
  // An interrupted run leaves no half-written script behind.
  dos::handle_signals(-1, false);
  if (argc == 2 && asks_for_help(argv[1])) {
    usage(messages);
    return kStatusDone;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    messages.report("dosmake " DOSMAKE_VERSION "\n");
    return kStatusDone;
  }
  RunSettings settings;
  if (!scan_arguments(argc, argv, settings, messages)) return kStatusDone;
  settings.fetch_threads = fetch_threads();

  MakeRun run(settings, messages);
  using Outcome = MakeRun::Outcome;
  Outcome outcome = Outcome::not_opened;
  const char* name = settings.makefile_name.c_str();
  if (settings.has_makefile_name) {
    outcome = run.run_makefile(name);
    if (outcome == Outcome::not_opened) messages.diagnose("Cannot open makefile '%s'.\n", name);
  } else {
    for (const char* default_name : kDefaultMakefiles) {
      name = default_name;
      if ((outcome = run.run_makefile(name)) != Outcome::not_opened) break;
    }
    if (outcome == Outcome::not_opened) messages.diagnose("Cannot open makefile.\n");
  }
  // Its bytes are no text of this system's: every line would be wrong.
  if (outcome == Outcome::utf16)
    messages.diagnose("Makefile '%s' is UTF-16 text; save it as ANSI or UTF-8.\n", name);
  bool read_one = outcome == Outcome::read;
  if (settings.debug) run.graph.dump_graph();

  if (!messages.flush_reports()) {
    messages.diagnose("Cannot write to standard output\n");
    return kStatusNoOutput;
  }
  if (!read_one) return kStatusNoMakefile;
  if (run.script.failed()) return kStatusNoScript;
  return kStatusDone;
}

}  // namespace engine
