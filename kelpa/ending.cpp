/*
 * Turns the result of a run into text on standard output and the exit code that main returns.
 * finish picks the message by its kind, and say adds the line end. When a line written by say
 * fails, the run-time error report takes over, with the code from dos_error and the message's own
 * Site; the write of that report goes unchecked.
 */
#include "kelpa/ending.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "dos/files.h"
#include "kelpa/dos_error.h"
#include "text/ascii.h"

namespace kelpa {
namespace {

constexpr std::string_view kUsage =
    "KELPA - delta-script application\r\n"
    "\n\rusage:  KELPA <oldfile> <newfile> <deltascript>\r\n"
    "\n\r   <deltascript> is applied to <oldfile>, creating <newfile>\r\n"
    "\n\r   Delta scripts come from ZUNG in its insert/delete mode, or from mkdelta.\r\n"
    "   ZUNG is part of the KOVA version-control system,\r\n"
    "   written and supported by the KOVA development team.\r\n";

// Writes `text` to standard output; 0, or the DOS code of the failure.
int write_out(std::string_view text) {
  // A short write may set no error, and dos_error makes 101 of the 0 left here; a stale errno
  // would give a wrong code.
  errno = 0;
  long took = dos::write(dos::kStandardOutput, text.data(), text.size());
  if (took == static_cast<long>(text.size())) return 0;
  return dos_error(errno, Direction::writing);
}

// "Runtime error NNN at SSSS:OOOO." and the code as the exit code.
int run_time_error(int code, Site site) {
  char report[64];
  // The upper 16 bits are the segment and the lower 16 the offset: new_last_block, 0x00030031,
  // prints as 0003:0031.
  auto where = static_cast<std::uint32_t>(site);
  int length = std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n", code,
                             where >> 16, where & 0xFFFF);
  write_out(std::string_view(report, static_cast<std::size_t>(length)));
  return code;
}

// Writes one message line; a failure to write it is a run-time error.
int say(std::string_view message, Site site, int exit_code) {
  std::string line(message);
  line += "\r\n";
  // With a full disk behind standard output the code is 101, which replaces exit_code even when
  // the run itself succeeded.
  int code = write_out(line);
  return code ? run_time_error(code, site) : exit_code;
}

}  // namespace

int finish(const Ending& ending) {
  using Kind = Ending::Kind;
  switch (ending.kind) {
    case Kind::usage:
      write_out(kUsage);
      return 1;
    case Kind::help:
      write_out(kUsage);
      return 0;
    case Kind::version:
      write_out("kelpa " DOSMAKE_VERSION "\r\n");
      return 0;
    case Kind::file_not_found:
      return say("File not found: " + std::string(ending.name), Site::say_not_found, 1);
    case Kind::could_not_create:
      return say("Could not create: " + std::string(ending.name), Site::say_could_not_create, 1);
    case Kind::format_error:
      return say("delta-script format error", Site::say_format_error, 1);
    case Kind::write_error:
      return say("write error - disk full?", Site::say_write_error, 1);
    case Kind::run_time_error:
      return run_time_error(ending.code, ending.site);
    case Kind::done:
      break;
  }
  // Only done gets here. Counts of 2 and 1 with the name sub/new.txt give "2 old lines, 1 new
  // lines.  SUB/NEW.TXT created."
  std::string summary = std::to_string(ending.old_lines) + " old lines, " +
                        std::to_string(ending.new_lines) + " new lines.  " +
                        text::upper_cased(ending.name) + " created.";
  return say(summary, Site::say_summary, 0);
}

}  // namespace kelpa
