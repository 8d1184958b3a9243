// The helpers of the tests that know the system, on Windows: processes are
// started with CreateProcess, their standard handles being pipes.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/support/test_support.h"

namespace testing_support {

namespace fs = std::filesystem;

std::string null_device() { return "NUL"; }

bool on_windows() { return true; }

std::string console_text(std::string printed) {
  std::string text;
  for (std::size_t i = 0; i < printed.size(); ++i)
    if (!(printed[i] == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n')) text += printed[i];
  return text;
}

int open_handles() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

TempDir::TempDir() {
  std::string base = (fs::temp_directory_path() / "dosmake-test-").string();
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = base + std::to_string(device() % 1000000000);
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      path_ = fs::path(path).generic_string();  // with '/', as the tests join names to it
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// The 100-nanosecond steps since 1601 of a FILETIME, from 1970.
constexpr std::int64_t kEpochSteps = 116444736000000000;

FILETIME file_time(std::time_t when) {
  auto steps = static_cast<std::uint64_t>(kEpochSteps + static_cast<std::int64_t>(when) * 10000000);
  return FILETIME{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
}

}  // namespace

void set_mtime(const std::string& path, std::time_t when) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILETIME t = file_time(when);
  bool set = h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, &t, &t);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!set) throw std::runtime_error("cannot set the time of " + path);
}

// With the system's rules of summer time, as dos/ reads the local clock.
std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME local{}, utc;
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  local.wSecond = static_cast<WORD>(second);
  FILETIME t;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &t))
    throw std::runtime_error("no such local time");
  std::int64_t steps = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<std::time_t>((steps - kEpochSteps) / 10000000);
}

namespace {

// `arg` quoted for a command line as the C library splits it again.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// The environment of this process with `env` ("NAME=value") put in, as a
// block for CreateProcess; names are the same in any case on Windows.
std::string environment_with(const std::vector<std::string>& env) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=', 1)); };
  std::string block;
  char* strings = GetEnvironmentStringsA();
  for (const char* p = strings; *p; p += std::strlen(p) + 1) {
    std::string_view entry = p;
    bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& e) {
      return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name_of(e).data(), static_cast<int>(name_of(e).size()),
                            name_of(entry).data(), static_cast<int>(name_of(entry).size())) == CSTR_EQUAL;
    });
    if (!replaced) block.append(entry).push_back('\0');
  }
  FreeEnvironmentStringsA(strings);
  for (const std::string& e : env) block.append(e).push_back('\0');
  block.push_back('\0');
  return block;
}

// A pipe whose end `child_end` (0 to read, 1 to write) is inherited.
void make_pipe(HANDLE ends[2], int child_end) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(ends[1 - child_end], HANDLE_FLAG_INHERIT, 0);
}

void read_all(HANDLE from, std::string* sink) {
  char buffer[65536];
  DWORD got;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) sink->append(buffer, got);
  CloseHandle(from);
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, std::string_view input,
                      const std::vector<std::string>& env, int timeout_seconds) {
  HANDLE in[2], out[2], err[2];
  make_pipe(in, 0);
  make_pipe(out, 1);
  make_pipe(err, 1);
  std::string command = quoted(program);
  for (const std::string& a : args) command += " " + quoted(a);
  std::string environment = environment_with(env);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in[0];
  startup.hStdOutput = out[1];
  startup.hStdError = err[1];
  PROCESS_INFORMATION process;
  // A batch file is run by cmd, which CreateProcess starts for it.  Under
  // Wine a start now and then fails before the program runs (once in six
  // runs of the whole suite, cause inside Wine): it is tried twice more, so
  // that a test fails for what the program does, not for that.
  bool started = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                             dir.empty() ? nullptr : dir.c_str(), &startup, &process);
    if (!started) error = GetLastError();
  }
  for (HANDLE h : {in[0], out[1], err[1]}) CloseHandle(h);
  if (!started) {
    for (HANDLE h : {in[1], out[0], err[0]}) CloseHandle(h);
    throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) + ")");
  }
  CloseHandle(process.hThread);

  RunResult result;
  std::thread out_reader(read_all, out[0], &result.out);
  std::thread err_reader(read_all, err[0], &result.err);
  std::thread writer([&, to = in[1]] {
    DWORD put;
    for (std::size_t fed = 0; fed < input.size(); fed += put)
      if (!WriteFile(to, input.data() + fed, static_cast<DWORD>(input.size() - fed), &put, nullptr)) break;
    CloseHandle(to);
  });
  bool killed = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout_seconds) * 1000) != WAIT_OBJECT_0;
  if (killed) {
    TerminateProcess(process.hProcess, 128 + 9);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  writer.join();
  out_reader.join();
  err_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  result.exit_code = static_cast<int>(code);
  return result;
}

Started start_program(const std::string& program, const std::vector<std::string>&, const std::string&,
                      const std::vector<std::string>&) {
  throw std::runtime_error("start_program is for POSIX systems only, not for " + program);
}

long long size_of_unnamed_file(int, const std::string& dir) {
  throw std::runtime_error("size_of_unnamed_file is for POSIX systems only, not for " + dir);
}

bool wait_for_unnamed_file(int, const std::string& dir, long long) {
  throw std::runtime_error("wait_for_unnamed_file is for POSIX systems only, not for " + dir);
}

bool has_ended(int pid) {
  throw std::runtime_error("has_ended is for POSIX systems only, not for process " + std::to_string(pid));
}

bool wait_until_held_up_writing(int pid) {
  throw std::runtime_error("wait_until_held_up_writing is for POSIX systems only, not for process " +
                           std::to_string(pid));
}

std::vector<WayOfMaking> ways_of_making() {
  throw std::runtime_error("ways_of_making is for POSIX systems only");
}

// Windows has no users to switch to here: the tests' own user runs it.
std::string program_any_user_may_run(const std::string& program) { return program; }

RunResult run_unprivileged(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                           const std::vector<std::string>& env) {
  return run_program(program, args, dir, {}, env);
}

}  // namespace testing_support
