#include "make/engine/script_writer.h"

#include <string>
#include <string_view>

#include "dos/messages.h"
#include "dos/text_writer.h"
#include "make/engine/explain.h"
#include "make/engine/macros.h"
#include "make/engine/node_graph.h"
#include "make/engine/run_settings.h"

namespace engine {

namespace {

// The script file is written a block at a time.
constexpr std::size_t kBlock = 4096;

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
  if (!replacement_) return;
  disk_.close(replacement_->handle);
  disk_.abandon_replace(*replacement_);
}

void ScriptWriter::put(std::string_view text) {
  if (settings_.graph) return;  // the script is drawn, not written
  dos::append_dos_text(held_, text);
  if (!replacement_) {
    // Standard output gets the script's bytes, CR LF and all.
    messages_.write(dos::Channel::report, held_);
    held_.clear();
  } else if (held_.size() >= kBlock) {
    write_held();
  }
}

void ScriptWriter::write_held() {
  if (!write_failed_ && !held_.empty())
    write_failed_ = disk_.write(replacement_->handle, held_.data(), held_.size()) != static_cast<long>(held_.size());
  held_.clear();
}

void ScriptWriter::open_script() {
  if (!settings_.script_to_stdout && !settings_.graph) {
    // The makefile that is being read is never replaced by its script.
    std::vector<dos::FileId> keep;
    if (makefile_identity_) keep.push_back(*makefile_identity_);
    // Until it is finished, the script has no name: nobody must run half
    // of it.
    replacement_ = disk_.begin_replace(settings_.script_name, keep);
    if (!replacement_) {
      messages_.diagnose("Cannot create: '%s'\n", settings_.script_name.c_str());
      failed_ = true;
      return;
    }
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
  if (settings_.explain) messages_.diagnose("explain: %s\n", why_rebuilt(*node, settings_.all_obsolete).c_str());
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
  if (!replacement_) return true;  // standard output stays open: the -d listing may follow
  write_held();
  bool written = !write_failed_;
  written = disk_.close(replacement_->handle) && written;
  // A cut-off script would run only part of the commands: it never takes
  // its name (what was written to a device such as /dev/full stays written).
  if (written) {
    written = disk_.finish_replace(*replacement_);
  } else {
    disk_.abandon_replace(*replacement_);
  }
  replacement_.reset();
  if (!written) {
    messages_.diagnose("Cannot write: '%s'\n", settings_.script_name.c_str());
    failed_ = true;
  }
  return written;
}

}  // namespace engine
