#include "make/engine/script_writer.h"

#include <string>
#include <string_view>

#include "dos/messages.h"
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
  if (file_) std::fclose(file_);
  if (replacement_) fs_.abandon_replace(*replacement_);
}

void ScriptWriter::put(std::string_view text) {
  if (file_) {
    dos::write_text(file_, text);
    return;
  }
  // Standard output gets the script's bytes, CR LF and all.
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    messages_.write(dos::Channel::report, text.substr(0, newline));
    if (newline == std::string_view::npos) return;
    messages_.write(dos::Channel::report, "\r\n");
    text.remove_prefix(newline + 1);
  }
}

void ScriptWriter::open_script() {
  if (!settings_.script_to_stdout) {
    // The makefile that is being read is never replaced by its script.
    std::vector<dos::FileId> keep;
    if (makefile_identity_) keep.push_back(*makefile_identity_);
    if (auto replacement = fs_.begin_replace(settings_.script_name, keep)) {
      // Until it is finished, the script has no name: nobody must run half
      // of it.
      file_ = dos::write_stream(replacement->handle);  // (which closes the handle if it fails)
      replacement->handle = -1;
      if (file_) replacement_ = std::move(*replacement);
      else fs_.abandon_replace(*replacement);
    }
    if (!file_) {
      messages_.diagnose("Cannot create: '%s'\n", settings_.script_name.c_str());
      failed_ = true;
      return;
    }
    if (on_created) on_created(replacement_->target_path);
  }
  open_ = true;
  if (const char* init = macros_.lookup_macro("~INIT")) {
    put(init);
    put("\n");
  }
}

void ScriptWriter::ensure_script() {
  if (!open_ && !failed_) open_script();
}

void ScriptWriter::write_commands(Node* node) {
  ensure_script();
  if (node->flags & NODE_REBUILT) return;
  if (node->commands && open_) put(*node->commands);
  node->flags |= NODE_REBUILT;
}

bool ScriptWriter::finish_script() {
  if (const char* deinit = macros_.lookup_macro("~DEINIT")) {
    put(deinit);
    put("\n");
  }
  put("delbat " + delbat_argument(settings_.script_name) + "\n");
  open_ = false;
  if (!file_) return true;  // standard output stays open: the -d listing may follow
  bool written = !std::ferror(file_);
  written = (std::fclose(file_) == 0) && written;
  file_ = nullptr;
  // A cut-off script would run only part of the commands: it never takes
  // its name (what was written to a device such as /dev/full stays written).
  if (written) {
    written = fs_.finish_replace(*replacement_);
  } else {
    fs_.abandon_replace(*replacement_);
  }
  replacement_.reset();
  if (!written) {
    messages_.diagnose("Cannot write: '%s'\n", settings_.script_name.c_str());
    failed_ = true;
  }
  return written;
}

}  // namespace engine
