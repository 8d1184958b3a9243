// Names on Windows: the path the system is asked with, the spelling on disk,
// the device names, the system's errors (win_names_windows.h).
#include "dos/win_names_windows.h"

#include <cerrno>
#include <climits>

#include "dos/names.h"
#include "text/ascii.h"

namespace dos::win {
namespace {

// `name` read in the ANSI code page.
std::wstring wide(std::string_view name) {
  // The conversion takes its length as an int and refuses a length of zero.
  if (name.empty() || name.size() > INT_MAX) return {};
  int size = static_cast<int>(name.size());
  int length = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), size, out.data(), length);
  return out;
}

bool begins(std::wstring_view path, std::wstring_view prefix) { return path.substr(0, prefix.size()) == prefix; }

}  // namespace

std::wstring system_path(std::string_view name) {
  std::wstring typed = wide(name);
  // Already a path of the system's own, which nothing normalises.
  if (begins(typed, L"\\\\?\\") || begins(typed, L"\\\\.\\")) return typed;
  wchar_t buffer[MAX_PATH];
  DWORD length = GetFullPathNameW(typed.c_str(), MAX_PATH, buffer, nullptr);
  if (length < MAX_PATH) return typed;  // short enough (or no path at all: the call tells why)
  // When the buffer is too small the length returned counts the NUL, and on success it does not: a
  // path of 300 characters gives 301 here and 300 from the second call, and the resize drops the
  // NUL.
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(typed.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return typed;
  full.resize(length);
  // This test has to come before the next one, which a device path would pass as well.
  if (begins(full, L"\\\\.\\")) return typed;  // a device, whatever directory it is named in
  if (begins(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  return L"\\\\?\\" + full;
}

std::string ansi(std::wstring_view name) {
  if (name.empty() || name.size() > INT_MAX) return {};
  int size = static_cast<int>(name.size());
  // A code page of one to four bytes a character (UTF-8) has every
  // character, and takes neither the flag nor the question.
  bool utf8 = GetACP() == CP_UTF8;
  // Without the flag, a character missing from the code page could become a similar one, and the
  // result would name another file.
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* any_defaulted = utf8 ? nullptr : &defaulted;
  int length = WideCharToMultiByte(CP_ACP, flags, name.data(), size, nullptr, 0, nullptr, any_defaulted);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, name.data(), size, out.data(), length, nullptr, any_defaulted);
  // An empty result says that the name has no exact ANSI form; spelled then keeps the component as
  // typed.
  if (length == 0 || defaulted) return {};
  return out;
}

// Reads the last error, so it has to run before another system call replaces it.
void set_errno_from_system() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE: case ERROR_BAD_NETPATH: case ERROR_BAD_PATHNAME:
      errno = ENOENT;
      break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
      errno = EACCES;
      break;
    case ERROR_INVALID_HANDLE: errno = EBADF; break;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_NOT_READY: errno = ENXIO; break;
    case ERROR_BROKEN_PIPE: case ERROR_NO_DATA: errno = EPIPE; break;
    default: errno = EINVAL; break;
  }
}

// Judges the last component without its extension and the spaces before that: dir\nul .txt comes
// down to nul and counts. COM10 does not, since a single character has to follow COM.
bool may_be_device(std::string_view path) {
  std::size_t start = path.find_last_of("\\/:");
  std::string_view base = path.substr(start == std::string_view::npos ? 0 : start + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  auto is = [&](std::string_view device) { return text::equal_folded(base, device); };
  if (is("CON") || is("PRN") || is("AUX") || is("NUL") || is("CONIN$") || is("CONOUT$")) return true;
  if (base.size() < 4 || !(text::equal_folded(base.substr(0, 3), "COM") || text::equal_folded(base.substr(0, 3), "LPT")))
    return false;
  // A digit, or a superscript one, two or three, which Windows reserves too
  // (one byte or more in the ANSI code page).
  std::wstring number = wide(base.substr(3));
  return number.size() == 1 && ((number[0] >= L'0' && number[0] <= L'9') || number[0] == L'\u00B9' ||
                                number[0] == L'\u00B2' || number[0] == L'\u00B3');
}

// The system's file search treats <, > and the double quote as wildcards too, so searching for
// such a name could find another file.
bool has_wildcard(std::string_view name) { return name.find_first_of("*?<>\"") != std::string_view::npos; }

// The backup flag lets a directory be opened as well as a file; a failure gives
// INVALID_HANDLE_VALUE, not null.
HANDLE open_entry(std::string_view path, DWORD access, DWORD disposition) {
  return CreateFileW(system_path(path).c_str(), access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string spelled(std::string_view name) {
  std::string path;
  std::size_t at = 0;
  auto separator_at = [&](std::size_t i) { return i < name.size() && is_separator(name[i]); };
  if (separator_at(0) && separator_at(1)) {  // \\server\share
    path = "//";
    at = 2;
    for (int part = 0; part < 2 && at < name.size(); ++part) {
      std::size_t end = at;
      while (end < name.size() && !is_separator(name[end])) ++end;
      path.append(name.substr(at, end - at));
      at = end;
      if (separator_at(at)) path += '/';
      while (separator_at(at)) ++at;
    }
  } else {
    if (name.size() >= 2 && name[1] == ':') {
      path.append(name.substr(0, 2));
      at = 2;
    }
    if (separator_at(at)) path += '/';
  }
  // The root ends here and has its slash already if one was typed, so C:x does not turn into C:/x.
  std::size_t lead = path.size();
  while (at < name.size()) {
    while (separator_at(at)) ++at;
    std::size_t end = at;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (end == at) break;
    std::string_view component = name.substr(at, end - at);
    std::size_t next = end;
    while (separator_at(next)) ++next;
    if (component == "." && next < name.size()) {  // "." inside a name stays where it is
      at = end;
      continue;
    }
    if (path.size() > lead) path += '/';
    std::string typed = path + std::string(component);
    std::string on_disk;
    if (component != "." && component != ".." && !has_wildcard(typed)) {
      WIN32_FIND_DATAW found;
      // The name found is the long one, so a short alias such as PROGRA~1 is replaced by it; the
      // basic level leaves out the query for the alias.
      HANDLE search = FindFirstFileExW(system_path(typed).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, 0);
      if (search != INVALID_HANDLE_VALUE) {
        on_disk = ansi(found.cFileName);
        FindClose(search);
      }
    }
    path.append(on_disk.empty() ? component : on_disk);
    at = end;
  }
  return path;
}

}  // namespace dos::win
