// The names as the Windows file system asks the system with them, its device
// names, and the spelling on disk it gives back.
#include "dos/win_names_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using dos::win::may_be_device;
using dos::win::spelled;
using dos::win::system_path;
using testing_support::TempDir;

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(WindowsNames, AShortNameIsAskedAsTyped) {
  for (std::string name : {"main.c", "src/util.c", "..\\x.h", "C:/x/./y/../z.c. ", "NUL", "nul.txt", "CONIN$", ""})
    EXPECT_EQ(system_path(name), wide(name)) << name;
}

// Past MAX_PATH the system is asked with the full path, normalised as it
// would normalise a short one, since the prefix turns that off.
TEST(WindowsNames, ALongNameIsAskedAbsoluteNormalisedAndPrefixed) {
  const std::string a(130, 'a'), b(130, 'b');
  const std::wstring wa = wide(a), wb = wide(b);
  EXPECT_EQ(system_path("C:/x/" + a + "/./" + b + "/../" + b + "\\f.c. ."),
            L"\\\\?\\C:\\x\\" + wa + L"\\" + wb + L"\\f.c");
  EXPECT_EQ(system_path("\\\\server\\share/" + a + "/" + b), L"\\\\?\\UNC\\server\\share\\" + wa + L"\\" + wb);
  TempDir dir;
  testing_support::ChangeDir cd(dir.path());
  wchar_t here[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, here);
  ASSERT_GT(length, 0u);
  std::wstring current(here, length);
  if (current.back() != L'\\') current += L'\\';
  EXPECT_EQ(system_path(a + "\\" + b + "\\new.txt"), L"\\\\?\\" + current + wa + L"\\" + wb + L"\\new.txt");
  std::string prefixed = "\\\\?\\C:\\x\\" + a + "\\" + b + "\\.";  // the system's own: as it is
  EXPECT_EQ(system_path(prefixed), wide(prefixed));
}

// The ANSI bytes of the character `c`, or "" when the code page has none.
std::string ansi_bytes(wchar_t c) {
  char bytes[8];
  BOOL defaulted = FALSE;
  bool utf8 = GetACP() == CP_UTF8;
  int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, &c, 1, bytes, sizeof bytes, nullptr,
                              utf8 ? nullptr : &defaulted);
  return n > 0 && !defaulted ? std::string(bytes, static_cast<std::size_t>(n)) : "";
}

TEST(WindowsNames, TheDeviceNamesAreThoseWindowsReserves) {
  for (std::string name : {"CON", "con.txt", "dir/Nul", "dir\\PRN  ", "aux.c", "C:AUX", "COM0", "com9", "LPT0",
                           "lpt5.dat", "CONIN$", "conout$"})
    EXPECT_TRUE(may_be_device(name)) << name;
  for (std::string name : {"CONX", "COM", "COM10", "LPTA", "cons", "x.con", "con.d/file", "NUL/x", ""})
    EXPECT_FALSE(may_be_device(name)) << name;
  // COM and LPT with a superscript one, two or three, where the ANSI code
  // page has them; not with another character of the same page.
  for (wchar_t digit : {L'\u00B9', L'\u00B2', L'\u00B3'})
    if (std::string bytes = ansi_bytes(digit); !bytes.empty()) {
      EXPECT_TRUE(may_be_device("COM" + bytes)) << static_cast<int>(digit);
      EXPECT_TRUE(may_be_device("lpt" + bytes + ".txt")) << static_cast<int>(digit);
    }
  if (std::string bytes = ansi_bytes(L'\u00BD'); !bytes.empty()) {
    EXPECT_FALSE(may_be_device("COM" + bytes));
  }
}

// A search takes '*' and '?' (and '<', '>', '"') as wildcards: a name that
// holds one is never searched for, and stays as typed.
TEST(WindowsNames, ANameWithAWildcardIsSpelledAsTyped) {
  TempDir dir;
  testing_support::write_file(dir / "notes.txt", "x");
  const std::string at = spelled(dir.path());
  EXPECT_EQ(spelled(dir.path() + "\\NOTES.TXT"), at + "/notes.txt");
  for (std::string name : {"N*.TXT", "NOTES.TX?", "N<.TXT", "NOTES>TXT", "NOTES\"TXT", "*"})
    EXPECT_EQ(spelled(dir.path() + "\\" + name), at + "/" + name) << name;
  EXPECT_EQ(spelled(dir.path() + "\\N*\\NOTES.TXT"), at + "/N*/NOTES.TXT");
}

}  // namespace
