// How a run of kelpa ends, and what it then tells the user.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelpa {

// The location shown in a run-time error report, "SSSS:OOOO".  The segment
// names the file that the failing operation worked on, the offset names
// the operation, so that every failing operation has a location of its own:
//
//   0001 old file          0011 end-of-text test      0012 line read
//   0002 delta script      0021 end-of-text test before a command
//                          0022 mark   0023 letter   0024 line number N
//                          0025 count M   0026 rest of the command line
//                          0027 text line of an insert
//   0003 new file          0031 last block written at the close
//                          0032 close
//   0004 standard output   0041 "File not found: "   0042 "Could not create: "
//                          0043 "delta-script format error"
//                          0044 "write error - disk full?"   0045 summary line
enum class Site : std::uint32_t {
  none = 0,
  old_at_end = 0x0001'0011,
  old_line = 0x0001'0012,
  script_at_end = 0x0002'0021,
  script_mark = 0x0002'0022,
  script_letter = 0x0002'0023,
  script_line_number = 0x0002'0024,
  script_count = 0x0002'0025,
  script_rest = 0x0002'0026,
  script_text_line = 0x0002'0027,
  new_last_block = 0x0003'0031,
  new_close = 0x0003'0032,
  say_not_found = 0x0004'0041,
  say_could_not_create = 0x0004'0042,
  say_format_error = 0x0004'0043,
  say_write_error = 0x0004'0044,
  say_summary = 0x0004'0045,
};

struct Ending {
  enum class Kind {
    done,              // the new file is complete: the summary line, exit 0
    usage,             // not three arguments: the usage text, exit 1
    help,              // "--help" alone: the usage text, exit 0
    version,           // "--version" alone: one line with the version, exit 0
    file_not_found,    // an input did not open: "File not found: " `name`, exit 1
    could_not_create,  // "Could not create: " `name`, exit 1
    format_error,      // "delta-script format error", exit 1
    write_error,       // "write error - disk full?", exit 1
    run_time_error,    // "Runtime error `code` at `site`.", exit `code`
  };
  Kind kind = Kind::done;
  std::string_view name = {};   // the argument a message names, as typed
  int code = 0;                 // the run-time error code
  Site site = Site::none;       // where the run-time error happened
  std::int32_t old_lines = 0;   // the summary's counts
  std::int32_t new_lines = 0;
};

// Writes what `ending` tells to standard output, every line ended with
// CR LF, and returns the exit code.  A message that cannot be written
// turns into a run-time error report (the usage text excepted).
int finish(const Ending& ending);

}  // namespace kelpa
