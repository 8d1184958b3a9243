// The unfinished files, on every system.
#include "dos/unfinished.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "dos/interrupts.h"

namespace dos {
namespace {

// The unfinished files, by their path; a handler reads them, so they are
// plain strings in slots that are filled and emptied atomically.
constexpr int kSlots = 8;
std::atomic<char*> slots[kSlots];

void at_exit() { unfinished::remove_all(true); }

}  // namespace

// A signal handler may not free memory: the strings are let go with the
// process then, and freed only on the way out through exit().
void unfinished::remove_all(bool free_paths) {
  for (std::atomic<char*>& slot : slots)
    if (char* path = slot.exchange(nullptr)) {
      remove_path(path);
      if (free_paths) std::free(path);
    }
}

void remove_unless_finished(const std::string& path) {
  static bool registered = [] { return std::atexit(at_exit) == 0; }();
  (void)registered;
  auto* copy = static_cast<char*>(std::malloc(path.size() + 1));
  if (!copy) return;
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (std::atomic<char*>& slot : slots) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return;
  }
  std::free(copy);  // more unfinished files than any program here writes at once
}

void mark_finished(const std::string& path) {
  for (std::atomic<char*>& slot : slots) {
    char* held = slot.load();
    if (held && path == held && slot.compare_exchange_strong(held, nullptr)) {
      std::free(held);
      return;
    }
  }
}

void discard(const std::string& path) {
  unfinished::remove_path(path.c_str());
  mark_finished(path);
}

}  // namespace dos
