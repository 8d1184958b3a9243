/*
 * Ties the parts of a run together: reading fills the macros and the graph, then the walk works on
 * that graph and the script. The makefile's handle is held from a successful read until the walk
 * ends, or until another read or the destructor closes it. draw_graph takes its roots from the
 * walk, so it belongs after walk_roots.
 */
#include "make/engine/make_run.h"

#include <cstdint>

#include "dos/dos_time.h"
#include "dos/text_reader.h"
#include "make/engine/dot_graph.h"
#include "make/engine/makefile_reader.h"

namespace engine {

MakeRun::MakeRun(const RunSettings& settings, dos::Messages& messages, dos::Disk& disk)
    : settings_(settings), messages_(messages), disk_(disk) {}

MakeRun::~MakeRun() { close_makefile(); }

void MakeRun::close_makefile() {
  if (makefile_ >= 0) disk_.close(makefile_);
  // With -1 meaning none open, a second close does nothing, as when the destructor follows a
  // finished walk.
  makefile_ = -1;
}

MakeRun::Outcome MakeRun::run_makefile(const char* name) {
  Outcome outcome = read_makefile(name);
  if (outcome == Outcome::read) walk_roots();
  return outcome;
}

MakeRun::Outcome MakeRun::read_makefile(const char* name) {
  close_makefile();
  int handle = disk_.open_read(name);
  if (handle < 0) return Outcome::not_opened;
  if (auto identity = disk_.file_id(handle)) script_.set_makefile_identity(*identity);
  // A makefile holds a name for every fifty bytes or so.
  if (std::int64_t size = disk_.file_size(handle); size > 0) graph_.reserve(static_cast<std::size_t>(size / 48));
  dos::DiskFileSource bytes(disk_, handle);
  dos::TextReader makefile(bytes);
  if (makefile.take_byte_order_mark() == dos::ByteOrderMark::utf16) {
    // makefile_ does not hold this handle yet, so close_makefile would not close it.
    disk_.close(handle);
    return Outcome::utf16;
  }
  makefile_ = handle;
  if (settings_.lint) lint_.emplace(settings_.has_makefile_name ? settings_.makefile_as_typed : name, messages_, disk_);
  engine::read_makefile(makefile, graph_, macros_, disk_, messages_, lint_ ? &*lint_ : nullptr);
  return Outcome::read;
}

void MakeRun::walk_roots() {
  walk_.run_roots();
  // Comes after the walk because Lint uses the stamps already on the nodes and looks up only those
  // still without one.
  if (lint_) lint_->after_walk(graph_, dos::current_time());
  close_makefile();
}

void MakeRun::dump_graph() const { graph_.dump_graph(); }

void MakeRun::draw_graph(dos::Messages& to) const { write_dot(graph_, walk_.roots(), to); }

bool MakeRun::script_failed() const { return script_.failed(); }

bool MakeRun::walk_reported_error() const { return walk_.reported_error(); }

MakeRun::Parts MakeRun::parts_for_tests() { return Parts{settings_, messages_, macros_, graph_, script_, walk_}; }

}  // namespace engine
