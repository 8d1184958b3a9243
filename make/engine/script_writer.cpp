#include "make/engine/script_writer.h"

#include <string>
#include <string_view>

#include "dos/text_writer.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"

namespace engine {

namespace {

// The script's name as its last line hands it to delbat, written so that
// cmd and COMMAND.COM read it back as the one name: in double quotes when
// it holds a character on which they split a line into arguments or
// commands, and with each '%' doubled (in a batch file "%%" is one '%', and
// a lone one starts a variable).  A plain name is written as it is.
std::string delbat_argument(std::string_view name) {
  std::string argument;
  for (char c : name) {
    argument += c;
    if (c == '%') argument += '%';
  }
  if (name.find_first_of(" \t,;=&|<>^") != std::string_view::npos) argument = '"' + argument + '"';
  return argument;
}

}  // namespace

ScriptWriter::~ScriptWriter() {
  if (script_ && script_ != stdout) std::fclose(script_);
  if (file_) fs_.abandon_replace(*file_);
}

void ScriptWriter::open_script() {
  if (settings_.script_to_stdout) {
    script_ = stdout;
  } else {
    // The makefile that is being read is never replaced by its script.
    std::vector<dos::FileId> keep;
    if (makefile_identity_) keep.push_back(*makefile_identity_);
    if (auto file = fs_.begin_replace(settings_.script_name, keep)) {
      script_ = dos::write_stream(file->handle);  // (which closes the handle if it fails)
      file->handle = -1;
      if (script_) file_ = std::move(*file);
      else fs_.abandon_replace(*file);
    }
    if (!script_) {
      std::fprintf(stderr, "Cannot create: '%s'\n", settings_.script_name.c_str());
      failed_ = true;
      return;
    }
    if (on_created) on_created(file_->target_path);
  }
  if (const char* init = macros_.lookup_macro("~INIT")) {
    dos::write_text(script_, init);
    dos::write_text(script_, "\n");
  }
}

void ScriptWriter::ensure_script() {
  if (!script_ && !failed_) open_script();
}

void ScriptWriter::write_commands(Node* node) {
  ensure_script();
  if (node->flags & NODE_REBUILT) return;
  if (node->commands && script_) dos::write_text(script_, *node->commands);
  node->flags |= NODE_REBUILT;
}

bool ScriptWriter::finish_script() {
  if (const char* deinit = macros_.lookup_macro("~DEINIT")) {
    dos::write_text(script_, deinit);
    dos::write_text(script_, "\n");
  }
  dos::write_text(script_, "delbat " + delbat_argument(settings_.script_name) + "\n");
  bool written = true;
  if (script_ == stdout) {
    // Standard output stays open: the -d listing may follow.
    std::fflush(stdout);
  } else {
    written = !std::ferror(script_);
    written = (std::fclose(script_) == 0) && written;
    // A cut-off script would run only part of the commands: it never takes
    // its name (what was written to a device such as /dev/full stays written).
    if (written) {
      written = fs_.finish_replace(*file_);
    } else {
      fs_.abandon_replace(*file_);
    }
    file_.reset();
    if (!written) {
      std::fprintf(stderr, "Cannot write: '%s'\n", settings_.script_name.c_str());
      failed_ = true;
    }
  }
  script_ = nullptr;
  return written;
}

}  // namespace engine
