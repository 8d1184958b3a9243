#include "make/engine/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dos/files.h"
#include "dos/names.h"
#include "dos/stack_space.h"
#include "dos/text_reader.h"
#include "make/engine/makefile_reader.h"
#include "make/engine/node_graph.h"
#include "make/engine/out_of_memory.h"
#include "make/engine/run_settings.h"
#include "make/engine/script_writer.h"
#include "make/engine/upcase.h"
#include "make/engine/walk.h"
#include "make/timestamps/file_time.h"

namespace {

// The makefiles tried, in order, when -f names none.
const char* const kDefaultMakefiles[] = {"makefile", "..makefile"};

// Exit statuses of a run that gets as far as choosing a makefile.
constexpr int kStatusDone = 0;       // a makefile was read and its script written (or nothing to do)
constexpr int kStatusNoMakefile = 1;  // no makefile could be opened
constexpr int kStatusNoScript = 1;    // the script could not be created or written
constexpr int kStatusNoOutput = 1;    // standard output could not be written

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Scans the arguments into `settings`.  False when the run must end at once
// (the message has been written).
bool scan_arguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (arg[0] == '-') {
      switch (lower(arg[1])) {
        case 'a': settings.all_obsolete = true; break;
        case 'd': settings.debug = true; break;
        case 'n': settings.script_to_stdout = true; break;
        case 'f':
          if (i + 1 >= argc) {
            std::fputs("-f needs filename argument.\n", stderr);
            return false;
          }
          settings.makefile_name = argv[++i];
          upcase(settings.makefile_name);
          settings.has_makefile_name = true;
          break;
        case 'o': settings.script_name = arg + 2; break;
        default: std::fprintf(stderr, "Unknown switch: %c\n", arg[1]); break;
      }
    } else {
      if (settings.module_names.size() >= kMaxModuleNames) {
        std::fputs("Too many module names.\n", stderr);
        return false;
      }
      std::string name = arg;
      upcase(name);
      settings.module_names.push_back(std::move(name));
    }
  }
  return true;
}

}  // namespace

void usage() {
  std::fputs(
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
      "   Ported to Linux by the maintainers of this port.\n",
      stdout);
}

int run_makefile(const char* name) {
  int handle = dos::open_read(name);
  if (handle < 0) return -1;
  if (auto identity = dos::file_id(handle)) set_makefile_identity(*identity);
  {
    dos::TextReader makefile(handle);
    read_makefile(makefile);
    run_roots();
  }
  dos::close(handle);
  return 0;
}

int make_main(int argc, char** argv) {
  dos::mark_stack_base();
  install_out_of_memory_handler();
  if (argc == 2 && (argv[1][0] == '?' || std::strcmp(argv[1], "--help") == 0)) {
    usage();
    return kStatusDone;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("dosmake " DOSMAKE_VERSION);
    return kStatusDone;
  }
  make_shared_times();
  if (!scan_arguments(argc, argv)) return kStatusDone;

  // Every node's name is looked up once; directories are read once.
  dos::cache_directories(true);
  bool read_one = false;
  if (settings.has_makefile_name) {
    read_one = run_makefile(settings.makefile_name.c_str()) != -1;
    if (!read_one) std::fprintf(stderr, "Cannot open makefile '%s'.\n", settings.makefile_name.c_str());
  } else {
    for (const char* name : kDefaultMakefiles)
      if ((read_one = run_makefile(name) != -1)) break;
    if (!read_one) std::fputs("Cannot open makefile.\n", stderr);
  }
  if (settings.debug) dump_graph();

  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("Cannot write to standard output\n", stderr);
    return kStatusNoOutput;
  }
  if (!read_one) return kStatusNoMakefile;
  if (script_failed()) return kStatusNoScript;
  return kStatusDone;
}
