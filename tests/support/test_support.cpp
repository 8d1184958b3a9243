/*
 * Does the tests' file work with the standard library alone. Setting up throws when it fails
 * (write_file, entering a directory), so a test stops there instead of running on wrong ground.
 * The destructors of TempDir and ChangeDir take an error code instead, since an exception leaving
 * a destructor would end the process.
 */
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

ChangeDir::ChangeDir(const std::string& dir) : previous_(fs::current_path().string()) {
  fs::current_path(dir);
}

ChangeDir::~ChangeDir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

void write_file(const std::string& path, std::string_view bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool entry_exists(const std::string& path) {
  fs::path p(path);
  std::error_code ec;
  // Compares the listed names, so the spelling counts even where the system ignores case. A bare
  // "a.txt" has no parent and is looked for in "."; a directory that cannot be opened gives an
  // empty listing, hence false.
  for (const auto& e : fs::directory_iterator(p.has_parent_path() ? p.parent_path() : fs::path("."), ec))
    if (e.path().filename() == p.filename()) return true;
  return false;
}

}  // namespace testing_support
