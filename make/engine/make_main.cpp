#include "make/engine/make_main.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "dos/environment.h"
#include "dos/interrupts.h"
#include "dos/messages.h"
#include "dos/real_disk.h"
#include "make/engine/command_line.h"
#include "make/engine/make_run.h"
#include "make/engine/out_of_memory.h"
#include "make/engine/run_settings.h"

namespace engine {
namespace {

// The makefiles tried, in order, when -f names none.
const char* const kDefaultMakefiles[] = {"makefile", "..makefile"};

// Exit statuses of a run that gets as far as choosing a makefile.
constexpr int kStatusDone = 0;       // a makefile was read and its script written (or nothing to do)
constexpr int kStatusNoMakefile = 1;  // no makefile could be opened, or it is UTF-16 text
constexpr int kStatusNoScript = 1;    // the script could not be created or written
constexpr int kStatusNoOutput = 1;    // standard output could not be written
constexpr int kStatusError = 1;       // an unknown switch, a name that is no target, a recursive dependency

// What a run says while its graph is drawn (--graph): standard output
// holds the drawing alone, so the run's own reports (the -d listing and
// traces, the archive lookups' messages, "No changes.") go to standard
// error with its diagnostics.
class AsideFromTheDrawing final : public dos::Messages {
 public:
  explicit AsideFromTheDrawing(dos::Messages& to) : to_(to) {}
  void write(dos::Channel, std::string_view text) override { to_.write(dos::Channel::diagnostic, text); }

 private:
  dos::Messages& to_;
};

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

}  // namespace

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

  dos::RealDisk disk(settings.fetch_threads);
  AsideFromTheDrawing aside(messages);
  MakeRun run(settings, settings.graph ? static_cast<dos::Messages&>(aside) : messages, disk);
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
  if (settings.debug) run.dump_graph();
  if (settings.graph && read_one) run.draw_graph(messages);

  if (!messages.flush_reports()) {
    messages.diagnose("Cannot write to standard output\n");
    return kStatusNoOutput;
  }
  if (!read_one) return kStatusNoMakefile;
  if (run.script_failed()) return kStatusNoScript;
  if (settings.unknown_switch || run.walk_reported_error()) return kStatusError;
  return kStatusDone;
}

}  // namespace engine
