// The batch script that a run writes: created at the first out-of-date
// target, it holds the ~INIT text, the command text of every rebuilt target
// and, at the end, the ~DEINIT text and the line that deletes the script.
// Every newline is written as CR LF.
#pragma once

#include "dos/files.h"

struct Node;

// Opens the script on first use (standard output with -n; else the file
// named by -o, which must not be the makefile being read), then writes the
// node's command text once and marks the node NODE_REBUILT.
void write_commands(Node* node);

// Opens the script if it is not open yet, exactly as write_commands does
// before it looks at its node (a failure is reported each time).
void ensure_script();

// True once the script has been opened.
bool script_open();

// Ends an open script with the ~DEINIT text and "delbat <script>", and
// closes it.  False when the script file could not be written completely
// (the message is out and the partial script is removed).
bool finish_script();

// The makefile being read, which the script must never replace.
void set_makefile_identity(const dos::FileId& makefile);

// True when the script file could not be created or written.
bool script_failed();

// Forgets the script state (tests only).
void reset_script();
