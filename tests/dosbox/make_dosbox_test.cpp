// The script in DOS, where its users run it: dosmake writes it on Linux, and
// DOSBox's COMMAND.COM runs it from a mounted directory, with delbat.bat
// (as installed for DOS) in C:\TOOLS.  DOSBox runs with no screen and no
// sound; what DOS showed is saved at the end and printed when a check fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;
using testing_support::write_file;

// Small DOS programs, machine code of a .COM file (loaded at offset 100h).
// Ends with status 1: mov ax,4C01h; int 21h.
const std::string kFail("\xB8\x01\x4C\xCD\x21", 5);
// Ends with status 0.
const std::string kPass("\xB8\x00\x4C\xCD\x21", 5);
// Writes the command tail that DOS hands it (its length at 80h, the text
// at 81h) to standard output: mov ah,40h; mov bx,1; mov cl,[80h];
// mov ch,0; mov dx,81h; int 21h; mov ax,4C00h; int 21h.
const std::string kArgs("\xB4\x40\xBB\x01\x00\x8A\x0E\x80\x00\xB5\x00\xBA\x81\x00\xCD\x21\xB8\x00\x4C\xCD\x21", 21);
// Saves the text screen (4000 bytes at B800:0000, a character and its
// colour each) into C:\SCREEN.TXT: create the file, write, close, end.
const std::string kShot(
    "\xB4\x3C\x31\xC9\xBA\x24\x01\xCD\x21\x89\xC3\x1E\xB8\x00\xB8\x8E\xD8\xB4\x40\xB9\xA0\x0F\x31\xD2\xCD\x21"
    "\x1F\xB4\x3E\xCD\x21\xB8\x00\x4C\xCD\x21"
    "C:\\SCREEN.TXT\0",
    50);

// How long DOSBox may take before the test counts it as hung: it takes
// about a second and a half.
constexpr int kDosBoxSeconds = 60;

// The first dosbox on PATH, or "" when there is none.
std::string find_dosbox() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    std::string_view dir = rest.substr(0, rest.find(':'));
    rest.remove_prefix(std::min(rest.size(), dir.size() + 1));
    std::string candidate = std::string(dir.empty() ? "." : dir) + "/dosbox";
    if (fs::is_regular_file(candidate)) return candidate;
  }
  return "";
}

// DOSBox with drive C: a directory of the test's own (the checkout may lie
// where nobody else may look), holding TOOLS (delbat.bat and the DOS
// programs) and PROJECT.  Its settings keep it from waiting on anything: no
// window, sound, MIDI, joystick, keyboard layout or wait after an error,
// and a HOME of its own.
class DosBox : public testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = find_dosbox();
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed (Debian: apt-get install dosbox)";
    fs::create_directories(dir_ / "c/TOOLS");
    fs::create_directories(dir_ / "c/PROJECT");
    fs::create_directories(dir_ / "home");
    fs::copy_file(DELBAT_BATCH_FILE, tools() + "/delbat.bat");
    write_file(tools() + "/SHOT.COM", kShot);
    write_file(dir_ / "dosbox.conf",
               "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\nwaitonerror=false\n"
               "priority=normal,normal\nusescancodes=false\n"
               "[dosbox]\ncaptures=" + dir_ / "capture" + "\n"
               "[cpu]\ncycles=max\n"
               "[mixer]\nnosound=true\n"
               "[midi]\nmpu401=none\nmididevice=none\n"
               "[sblaster]\nsbtype=none\n"
               "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
               "[joystick]\njoysticktype=none\n"
               "[serial]\nserial1=disabled\nserial2=disabled\n"
               "[dos]\nkeyboardlayout=none\n");
  }

  std::string tools() const { return dir_ / "c/TOOLS"; }
  std::string project() const { return dir_ / "c/PROJECT"; }

  // dosmake, run on Linux in the project.
  testing_support::RunResult dosmake() const { return run_program(DOSMAKE_BINARY, {}, project()); }

  // Runs DOSBox as the README shows, with `commands` run in C:\PROJECT; the
  // screen is saved at the end.  Fails the test when DOSBox fails or hangs.
  void run_dos(const std::vector<std::string>& commands) {
    // DOSBox 0.74 runs at most eleven -c commands: it drops the rest, exit
    // among them, and waits for the keyboard.
    ASSERT_LE(commands.size() + 6, 11u) << "too many commands for DOSBox";
    std::vector<std::string> args = {"-conf", dir_ / "dosbox.conf", "-c", "mount c \"" + dir_ / "c" + "\"",
                                     "-c", "c:", "-c", "set PATH=Z:\\;C:\\TOOLS", "-c", "cd \\PROJECT"};
    for (const std::string& command : commands) {
      args.push_back("-c");
      args.push_back(command);
    }
    for (const char* last : {"shot", "exit"}) {
      args.push_back("-c");
      args.push_back(last);
    }
    fs::remove(dir_ / "c/SCREEN.TXT");
    auto r = run_program(dosbox_, args, dir_.path(), {},
                         {"HOME=" + dir_ / "home", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, kDosBoxSeconds);
    ASSERT_EQ(r.exit_code, 0) << "DOSBox failed, or hung for " << kDosBoxSeconds << " s: " << r.out << r.err
                              << screen();
  }

  // What DOS last showed, for the messages of failed checks.
  std::string screen() const {
    std::string saved = read_file(dir_ / "c/SCREEN.TXT");
    std::string text = "\n--- the DOS screen ---\n";
    for (std::size_t row = 0; row + 160 <= saved.size(); row += 160) {
      std::string line;
      for (std::size_t i = row; i < row + 160; i += 2) line += saved[i];
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    return text;
  }

  // The names in the project directory.
  std::vector<std::string> project_entries() const { return testing_support::entries(project()); }

  TempDir dir_;
  std::string dosbox_;
};

// A project of DOS's own commands: the script makes every file with the
// right bytes (DOS names them in upper case), removes itself through
// delbat.bat, and the next dosmake run finds nothing to do.
TEST_F(DosBox, TheScriptBuildsTheProjectAndRemovesItself) {
  write_file(project() + "/makefile",
             "all.txt : copy.txt joined.txt sub\\made.txt\r\n"
             "\techo all done> all.txt\r\n"
             "copy.txt : source.txt\r\n"
             "\tcopy source.txt copy.txt\r\n"
             "joined.txt : source.txt other.txt\r\n"
             "\tcopy /b source.txt+other.txt joined.txt\r\n"
             "sub\\made.txt : copy.txt\r\n"
             "\tmd sub\r\n"
             "\tcopy copy.txt sub\\made.txt\r\n");
  write_file(project() + "/source.txt", "the source\r\n");
  write_file(project() + "/other.txt", "more\r\n");
  std::time_t an_hour_ago = std::time(nullptr) - 3600;
  testing_support::set_mtime(project() + "/source.txt", an_hour_ago);
  testing_support::set_mtime(project() + "/other.txt", an_hour_ago);
  auto made = dosmake();
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ASSERT_TRUE(file_exists(project() + "/make$$$$.bat"));

  ASSERT_NO_FATAL_FAILURE(run_dos({"call make$$$$.bat"}));
  EXPECT_EQ(read_file(project() + "/COPY.TXT"), "the source\r\n") << screen();
  EXPECT_EQ(read_file(project() + "/JOINED.TXT"), "the source\r\nmore\r\n") << screen();
  EXPECT_EQ(read_file(project() + "/SUB/MADE.TXT"), "the source\r\n") << screen();
  EXPECT_EQ(read_file(project() + "/ALL.TXT"), "all done\r\n") << screen();
  EXPECT_EQ(project_entries(), (std::vector<std::string>{"ALL.TXT", "COPY.TXT", "JOINED.TXT", "SUB", "makefile",
                                                         "other.txt", "source.txt"}))
      << screen();

  auto again = dosmake();
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.out, "No changes.\n");
  EXPECT_EQ(again.err, "");
}

// The lines that the README gives for stopping at the first failing
// command in DOS: a program that fails (status 1) stops the script, the
// commands after it do not run and the script stays; once the cause is
// mended the same script runs to its end, also after a program that failed
// before it: COMMAND.COM keeps the status of the last program, and its own
// commands (copy) leave it as it is, so ~INIT sets it to 0 first.
TEST_F(DosBox, TheScriptStopsAtTheFirstFailingProgramAndStaysForAnotherTry) {
  write_file(project() + "/makefile",
             "~INIT = command /c rem\r\n"
             "~AFTER = if errorlevel 1 goto stop\r\n"
             "last.txt : checked\r\n"
             "\tcopy first.txt last.txt\r\n"
             "checked : first.txt\r\n"
             "\tcheck\r\n"
             "first.txt : source.txt\r\n"
             "\tcopy source.txt first.txt\r\n");
  write_file(project() + "/source.txt", "the source\r\n");
  write_file(tools() + "/FAIL.COM", kFail);
  write_file(tools() + "/CHECK.COM", kFail);
  auto made = dosmake();
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string script = read_file(project() + "/make$$$$.bat");
  ASSERT_EQ(script,
            "command /c rem\r\n"
            "copy source.txt first.txt\r\n"
            "if errorlevel 1 goto stop\r\n"
            "check\r\n"
            "if errorlevel 1 goto stop\r\n"
            "copy first.txt last.txt\r\n"
            "if errorlevel 1 goto stop\r\n"
            "delbat make$$$$.bat\r\n");

  ASSERT_NO_FATAL_FAILURE(run_dos({"call make$$$$.bat"}));
  EXPECT_EQ(read_file(project() + "/FIRST.TXT"), "the source\r\n") << screen();
  EXPECT_FALSE(file_exists(project() + "/LAST.TXT")) << screen();
  EXPECT_EQ(read_file(project() + "/make$$$$.bat"), script) << screen();
  EXPECT_EQ(screen().find(">delbat"), std::string::npos) << screen();

  write_file(tools() + "/CHECK.COM", kPass);
  ASSERT_NO_FATAL_FAILURE(run_dos({"fail", "call make$$$$.bat"}));
  EXPECT_EQ(read_file(project() + "/LAST.TXT"), "the source\r\n") << screen();
  EXPECT_FALSE(file_exists(project() + "/make$$$$.bat")) << screen();
}

// What the README says of long lines: DOSBox hands a program at most 126
// characters of its command line, counted from just after the program's
// name, and drops the rest without a word; its own commands (echo) take
// the whole line.
TEST_F(DosBox, AProgramGetsOnly126CharactersOfALongCommandLine) {
  std::string words;
  for (int i = 0; words.size() < 200; ++i) words += "word" + std::to_string(i) + " ";
  words.pop_back();
  write_file(tools() + "/ARGS.COM", kArgs);
  write_file(project() + "/makefile",
             "echoed.txt : tail.txt\r\n"
             "\techo " + words + "> echoed.txt\r\n"
             "tail.txt : source.txt\r\n"
             "\targs " + words + "> tail.txt\r\n");
  write_file(project() + "/source.txt", "the source\r\n");
  auto made = dosmake();
  ASSERT_EQ(made.exit_code, 0) << made.err;

  ASSERT_NO_FATAL_FAILURE(run_dos({"call make$$$$.bat"}));
  EXPECT_EQ(read_file(project() + "/TAIL.TXT"), " " + words.substr(0, 125)) << screen();
  EXPECT_EQ(read_file(project() + "/ECHOED.TXT"), words + "\r\n") << screen();
  EXPECT_FALSE(file_exists(project() + "/make$$$$.bat")) << screen();
}

// delbat.bat under COMMAND.COM: it says why it removes nothing, never
// empties a directory of the name, and removes a script whose name holds a
// '%' (doubled in its last line).
TEST_F(DosBox, DelbatRemovesOnlyAFileThatIsThere) {
  fs::create_directories(project() + "/OLD.BAT");
  write_file(project() + "/OLD.BAT/KEEP.TXT", "kept\r\n");
  write_file(project() + "/makefile", "made.txt :\r\n\techo made> made.txt\r\n");
  auto made = run_program(DOSMAKE_BINARY, {"-o100%.bat"}, project());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ASSERT_NO_FATAL_FAILURE(run_dos({"call delbat gone.bat", "call delbat old.bat", "call delbat",
                                   "call delbat --version", "call 100%%.bat"}));
  std::string shown = screen();
  EXPECT_NE(shown.find("\ndelbat: cannot remove 'gone.bat': no such file\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\ndelbat: cannot remove 'old.bat': no such file\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\nusage: delbat batchfile\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\ndelbat " DOSMAKE_VERSION "\n"), std::string::npos) << shown;
  EXPECT_EQ(read_file(project() + "/OLD.BAT/KEEP.TXT"), "kept\r\n");
  EXPECT_EQ(read_file(project() + "/MADE.TXT"), "made\r\n") << shown;
  EXPECT_EQ(project_entries(), (std::vector<std::string>{"MADE.TXT", "OLD.BAT", "makefile"})) << shown;
}

}  // namespace
