// Warnings for what a makefile may not mean (dosmake --lint): the habits of
// GNU make that this dialect reads otherwise, without a word, and names
// that nothing answers for.  A warning says where, and changes nothing of
// the run.
#pragma once

#include <string>

#include "dos/messages.h"
#include "make/timestamps/file_time.h"

namespace dos {
class Disk;
}

namespace engine {

class NodeGraph;

class Lint {
 public:
  // Warns of the makefile `name` (as the user gave it) through `messages`;
  // looks up on `disk` the stamps of names the walk did not reach.
  Lint(std::string name, dos::Messages& messages, dos::Disk& disk)
      : name_(std::move(name)), messages_(messages), disk_(disk) {}

  // Looks at line `number` of the makefile: `raw` as read (cut when it was
  // longer than a line buffer holds), `line` as the reader takes it (macros
  // expanded, escapes and comments done, its newline dropped).
  void line(int number, const char* raw, const char* line);

  // Looks at the graph once the walk is done: a dependency that nothing
  // answers for (no file, no rule, no archive member, no library version),
  // and a stamp later than `now`.  The stamp of a name the walk did not
  // reach is looked up here, without a word (the run's output stays as it
  // is, the -d listing too).
  void after_walk(const NodeGraph& graph, const timestamps::FileTime& now);

 private:
  // Says `text` as a warning about line `number`.
  void warn(int number, const std::string& text);

  // Says nothing: the lookups of names the walk did not reach.
  class Unsaid final : public dos::Messages {
    void write(dos::Channel, std::string_view) override {}
  };

  std::string name_;
  dos::Messages& messages_;
  dos::Disk& disk_;
  bool seen_rule_ = false;  // a rule line has been read
  int cut_line_ = 0;        // the line whose first part was the last read, when it filled the buffer
};

}  // namespace engine
