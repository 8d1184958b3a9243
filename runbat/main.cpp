// runbat: runs a script that dosmake wrote, on a system where no DOS
// command processor is at hand, as DOS would run it: one line after another,
// from the directory it is started in, with the standard handles as they
// are.  Each line is a command of the user's shell ($SHELL, else /bin/sh);
// one shell runs them all, so that a `cd` or a variable set on one line holds
// for the lines after it.
//
//   runbat [-k] [script]
//
// The script is read here, as DOS reads a text file (CRs dropped, Ctrl-Z
// ends the text), and its lines are handed to the shell on handle 3, which a
// small driver program reads one line at a time.  The script's name is never
// part of what the shell reads as commands, so a `$` in it stays a `$`.  The
// last line, `delbat <script>`, is not given to the shell: the driver
// removes the script by its full path once every line before it has
// succeeded, wherever a `cd` has led it by then.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "dos/file_system.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/program.h"
#include "text/ascii.h"

namespace {

const char kUsage[] =
    "usage: runbat [-k] [script]\n"
    "   runs the dosmake script (default make$$$$.bat, found in any case) line by line in $SHELL;\n"
    "   stops at the first line that fails and keeps the script; -k goes on after a failure\n";

constexpr int kStatusUsage = 2;     // the arguments make no sense
constexpr int kStatusNoScript = 1;  // the script cannot be found or read
constexpr int kStatusNoShell = 127;  // the shell cannot be started, as a shell says of a command

// The program the shell runs.  Its arguments: $0 the script's name for
// messages, $1 the full path of the script to remove at the end (empty: none),
// $2 non-empty to go on after a failing line.  The lines come on handle 3,
// which the commands themselves do not get.  Each line is one command, run
// with eval in this one shell, and its status is its own: `a && b` that
// fails stops the run as `b` alone would.
const char kDriver[] = R"(runbat_script=$1 runbat_keep_going=$2 runbat_first=0 runbat_number=0
shift 2
while IFS= read -r runbat_line <&3; do
  runbat_number=$((runbat_number + 1))
  eval "$runbat_line" 3<&- && continue
  runbat_status=$?
  if [ -z "$runbat_keep_going" ]; then
    printf 'runbat: %s: line %d failed with status %d; the script is kept\n' "$0" "$runbat_number" "$runbat_status" >&2
    exit "$runbat_status"
  fi
  printf 'runbat: %s: line %d failed with status %d; going on\n' "$0" "$runbat_number" "$runbat_status" >&2
  [ "$runbat_first" -ne 0 ] || runbat_first=$runbat_status
done
[ -z "$runbat_script" ] || command rm -f -- "$runbat_script" || exit
exit "$runbat_first"
)";

// What the command line asks for.
struct Arguments {
  enum class Asked { run, help, version, nonsense } asked = Asked::run;
  std::string script = "make$$$$.bat";
  bool keep_going = false;
};

Arguments read_arguments(int argc, char** argv) {
  Arguments arguments;
  std::string_view only = argc == 2 ? argv[1] : "";
  if (only == "--help" || only == "--version") {
    arguments.asked = only == "--help" ? Arguments::Asked::help : Arguments::Asked::version;
    return arguments;
  }
  bool named = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "-k") {
      arguments.keep_going = true;
    } else if ((!options_done && arg.size() > 1 && arg[0] == '-') || named) {
      arguments.asked = Arguments::Asked::nonsense;
    } else {
      arguments.script = arg;
      named = true;
    }
  }
  return arguments;
}

// The lines of a DOS text file: every CR is dropped and a Ctrl-Z ends the
// text; a last line without a line end counts.
std::vector<std::string> text_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Whether `line` is the line `delbat <name>` that ends a dosmake script.
bool is_delbat_line(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  constexpr std::string_view kDelbat = "delbat";
  return line.size() > kDelbat.size() && text::equal_folded(line.substr(0, kDelbat.size()), kDelbat) &&
         (line[kDelbat.size()] == ' ' || line[kDelbat.size()] == '\t') && !blank(line.substr(kDelbat.size()));
}

// Reads the whole file `path` into `bytes`; false, with errno, on failure.
bool read_whole(dos::FileSystem& fs, const std::string& path, std::string& bytes) {
  int handle = fs.open_regular(path);
  if (handle < 0) return false;
  char block[64 * 1024];
  long got;
  while ((got = dos::read(handle, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
  int error = errno;
  dos::close(handle);
  errno = error;
  return got == 0;
}

// Writes every line, each ended with LF, into a new unnamed file, ready to
// be read from its start.  -1, with errno, on failure.
int lines_file(const std::vector<std::string>& lines, std::size_t count) {
  int handle = dos::create_unnamed_file();
  if (handle < 0) return -1;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.append(lines[i]).push_back('\n');
  errno = 0;
  if (dos::write(handle, text.data(), text.size()) != static_cast<long>(text.size()) || !dos::seek(handle, 0)) {
    int error = errno == 0 ? ENOSPC : errno;
    dos::close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

int run(const Arguments& arguments) {
  const char* name = arguments.script.c_str();
  dos::FileSystem fs;
  std::optional<std::string> path = fs.resolve(arguments.script, dos::Want::regular_file);
  std::string bytes;
  if (!path) errno = ENOENT;
  if (!path || !read_whole(fs, *path, bytes)) {
    int error = errno;
    std::fprintf(stderr, "runbat: cannot read '%s': %s\n", name,
                 error == ENOENT ? "no such file" : std::strerror(error));
    return kStatusNoScript;
  }
  std::vector<std::string> lines = text_lines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find('\0') != std::string::npos) {
      std::fprintf(stderr, "runbat: %s: line %zu holds a NUL byte, which no shell can take; nothing was run\n", name,
                   i + 1);
      return kStatusNoScript;
    }
  }

  // The last line that is not blank, when it is the delbat line, is done by
  // the driver: it removes the script by its full path.
  std::size_t count = lines.size();
  while (count > 0 && blank(lines[count - 1])) --count;
  std::string remove;
  if (count > 0 && is_delbat_line(lines[count - 1])) {
    --count;
    remove = dos::full_path(*path);
    if (remove.empty()) {
      std::fprintf(stderr, "runbat: cannot tell the current directory: %s\n", std::strerror(errno));
      return kStatusNoScript;
    }
  } else {
    count = lines.size();
  }

  int handle = lines_file(lines, count);
  if (handle < 0) {
    std::fprintf(stderr, "runbat: cannot make a temporary file: %s\n", std::strerror(errno));
    return kStatusNoScript;
  }
  const char* shell = dos::get_env("SHELL");
  std::string program = shell && *shell ? shell : "/bin/sh";
  dos::replace_program(program, {program, "-c", kDriver, arguments.script, remove, arguments.keep_going ? "k" : ""},
                       handle);
  std::fprintf(stderr, "runbat: cannot run the shell '%s': %s\n", program.c_str(), std::strerror(errno));
  return kStatusNoShell;
}

}  // namespace

int main(int argc, char** argv) {
  dos::start_program();
  Arguments arguments = read_arguments(argc, argv);
  switch (arguments.asked) {
    case Arguments::Asked::help: return std::fputs(kUsage, stdout) < 0;
    case Arguments::Asked::version: return std::puts("runbat " DOSMAKE_VERSION) < 0;
    case Arguments::Asked::nonsense: std::fputs(kUsage, stderr); return kStatusUsage;
    case Arguments::Asked::run: break;
  }
  return run(arguments);
}
