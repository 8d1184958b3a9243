// The batch script that a run writes: begun at the first out-of-date
// target, it holds the ~INIT text, the command text of every rebuilt target
// and, at the end, the ~DEINIT text and the line that deletes the script.
// Every newline is written as CR LF.  The script file takes its name only
// when it is complete (see dos::Disk::begin_replace): nobody ever finds
// half a script, and a script that was there stays until then.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/disk.h"
#include "dos/messages.h"

namespace engine {

class MacroTable;
struct Node;
struct RunSettings;

class ScriptWriter {
 public:
  // Writes the script that `settings` names, with the texts of `macros`,
  // creating it on `disk`; with -n the script is a report of `messages`,
  // which also get what goes wrong.
  ScriptWriter(const RunSettings& settings, const MacroTable& macros, dos::Disk& disk, dos::Messages& messages)
      : settings_(settings), macros_(macros), disk_(disk), messages_(messages) {}
  // A script still open (a run cut short) is closed and given up: the old
  // file of its name stays as it was.
  ~ScriptWriter();
  ScriptWriter(const ScriptWriter&) = delete;
  ScriptWriter& operator=(const ScriptWriter&) = delete;

  // The makefile being read, which the script must never replace.
  void set_makefile_identity(const dos::FileId& makefile) { makefile_identity_ = makefile; }

  // Opens the script on first use (standard output with -n; else the file
  // named by -o; nowhere with --graph), then writes the node's command text
  // once, says why with --explain, and marks the node NODE_REBUILT.
  void write_commands(Node* node);

  // Opens the script if it is not open yet, exactly as write_commands does
  // before it looks at its node.  A script that could not be created is
  // reported once and not tried again.
  void ensure_script();

  // True once the script has been opened, until it is finished.
  bool script_open() const { return open_; }

  // True when the script file could not be created or written.
  bool failed() const { return failed_; }

  // Ends an open script with the ~DEINIT text and "delbat <script>", closes
  // it and puts it in place.  False when the script file could not be
  // written completely or put in place (the message is out, and the old
  // file of its name stays as it was).
  bool finish_script();

 private:
  void open_script();
  // Writes `text` to the script, each newline as CR LF.
  void put(std::string_view text);
  // Writes the bytes held back to the script file.
  void write_held();

  const RunSettings& settings_;
  const MacroTable& macros_;
  dos::Disk& disk_;
  dos::Messages& messages_;
  std::optional<dos::FileId> makefile_identity_;
  bool open_ = false;                            // the script has been opened and not finished
  std::optional<dos::Replacement> replacement_;  // the script file being made, while it is; none with -n
  std::string held_;                             // bytes of the script file not written yet (a block at most)
  bool write_failed_ = false;                    // a write to the script file failed
  bool failed_ = false;
};

}  // namespace engine
