#include "make/engine/make_run.h"

#include <cstdint>

#include "dos/text_reader.h"
#include "make/engine/makefile_reader.h"

namespace engine {

MakeRun::MakeRun(const RunSettings& settings, dos::Messages& messages, dos::Disk& disk)
    : settings_(settings), messages_(messages), disk_(disk) {}

MakeRun::~MakeRun() { close_makefile(); }

void MakeRun::close_makefile() {
  if (makefile_ >= 0) disk_.close(makefile_);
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
    disk_.close(handle);
    return Outcome::utf16;
  }
  makefile_ = handle;
  engine::read_makefile(makefile, graph_, macros_, disk_, messages_);
  return Outcome::read;
}

void MakeRun::walk_roots() {
  walk_.run_roots();
  close_makefile();
}

void MakeRun::dump_graph() const { graph_.dump_graph(); }

bool MakeRun::script_failed() const { return script_.failed(); }

MakeRun::Parts MakeRun::parts_for_tests() { return Parts{settings_, messages_, macros_, graph_, script_, walk_}; }

}  // namespace engine
