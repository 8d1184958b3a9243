#include "make/engine/script_writer.h"

#include <cstdio>
#include <optional>
#include <string>

#include "dos/names.h"
#include "dos/text_writer.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"

namespace {

std::FILE* script = nullptr;
std::optional<dos::FileId> makefile_identity;
bool failed = false;

// Creates the script file, unless its name is the makefile itself: the
// script would replace the makefile that is being read.
std::FILE* create_script_file() {
  const std::string& name = settings.script_name;
  if (makefile_identity && dos::file_id(name) == makefile_identity) return nullptr;
  return dos::create_text(name);
}

void open_script() {
  if (settings.script_to_stdout) {
    script = stdout;
  } else {
    script = create_script_file();
    if (!script) {
      std::fprintf(stderr, "Cannot create: '%s'\n", settings.script_name.c_str());
      failed = true;
    }
  }
  if (!script) return;
  if (const char* init = lookup_macro("~INIT")) {
    dos::write_text(script, init);
    dos::write_text(script, "\n");
  }
}

}  // namespace

void ensure_script() {
  if (!script) open_script();
}

void write_commands(Node* node) {
  ensure_script();
  if (node->flags & NODE_REBUILT) return;
  if (node->commands && script) dos::write_text(script, *node->commands);
  node->flags |= NODE_REBUILT;
}

bool script_open() { return script != nullptr; }

bool finish_script() {
  if (const char* deinit = lookup_macro("~DEINIT")) {
    dos::write_text(script, deinit);
    dos::write_text(script, "\n");
  }
  dos::write_text(script, "delbat ");
  dos::write_text(script, settings.script_name);
  dos::write_text(script, "\n");
  bool written = true;
  if (script == stdout) {
    // Standard output stays open: the -d listing may follow.
    std::fflush(stdout);
  } else {
    written = !std::ferror(script);
    written = (std::fclose(script) == 0) && written;
    if (!written) {
      // A cut-off script would run only part of the commands: remove it.
      std::fprintf(stderr, "Cannot write: '%s'\n", settings.script_name.c_str());
      if (auto path = dos::resolve(settings.script_name, dos::Want::regular_file)) std::remove(path->c_str());
      failed = true;
    }
  }
  script = nullptr;
  return written;
}

void set_makefile_identity(const dos::FileId& makefile) { makefile_identity = makefile; }

bool script_failed() { return failed; }

void reset_script() {
  if (script && script != stdout) std::fclose(script);
  script = nullptr;
  makefile_identity.reset();
  failed = false;
}
