/*
 * Keeps the macro definitions and expands references to them in one pass from left to right,
 * writing into a buffer of the caller's. The expansion finds values through the same lookup that
 * callers use, so it sees the newest definition of a name. Problems are reported as they are met
 * and the pass goes on.
 */
#include "make/engine/macros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "dos/environment.h"
#include "dos/messages.h"

namespace engine {

void MacroTable::define_macro(const char* name, const char* value) {
  auto found = table_.find(std::string_view(name));
  if (found == table_.end()) found = table_.emplace(name, std::vector<Macro>{}).first;
  found->second.push_back(Macro{name, value});
}

int MacroTable::undefine_macro(const char* name) {
  auto found = table_.find(std::string_view(name));
  if (found == table_.end()) return -1;
  found->second.pop_back();
  // No empty stack may stay in the table, because lookup_macro takes back() of whatever it finds.
  if (found->second.empty()) table_.erase(found);
  return 0;
}

const char* MacroTable::lookup_macro(std::string_view name) const {
  auto found = table_.find(name);
  return found == table_.end() ? nullptr : found->second.back().value.c_str();
}

void MacroTable::expand_macros(const char* source, char* dest, std::size_t size, char introducer) {
  if (size == 0) return;
  std::size_t stored = 0;
  auto store = [&](char c) {
    if (stored < size - 1) dest[stored++] = c;
  };
  const char* p = source;
  std::string name;
  while (*p) {
    if (*p != introducer) {
      // A run of plain characters, copied while there is room.
      const char stop[] = {introducer, '\0'};
      std::size_t length = std::strcspn(p, stop);
      // Only the copy is limited by the room left: p still passes the whole run, so later
      // undefined names are reported even when the buffer is full.
      std::size_t copied = std::min(length, size - 1 - stored);
      std::memcpy(dest + stored, p, copied);
      stored += copied;
      p += length;
      continue;
    }
    if (p[1] == introducer) {
      store(introducer);
      p += 2;
      continue;
    }
    if (p[1] == '\0') break;  // an introducer at the very end is dropped

    if (p[1] == '(') {
      const char* start = p + 2;
      const char* close = std::strchr(start, ')');
      if (close) {
        name.assign(start, close);
        p = close + 1;
      } else {
        name.assign(start);
        // The name has taken everything up to the NUL, a newline included, so this ends the loop.
        p = start + name.size();
        messages_.diagnose("Missing `)':\n  %s\n", source);
      }
    } else {
      name.assign(1, p[1]);
      p += 2;
    }

    const char* value = lookup_macro(name);
    // A macro defined under the name with its percent signs comes first. The size test keeps "%%"
    // from becoming an empty variable name.
    if (!value && name.size() > 2 && name.front() == '%' && name.back() == '%') {
      std::string variable = name.substr(1, name.size() - 2);
      value = dos::get_env(variable.c_str());
      if (!value) value = "";
    }
    if (!value) {
      messages_.diagnose("Undefined macro: %s\n", name.c_str());
      continue;
    }
    while (*value && stored < size - 1) dest[stored++] = *value++;
  }
  dest[stored] = '\0';
  // A full buffer counts as truncation even if nothing was lost: with size 11, ten characters that
  // fit exactly give stored == 10 and the message.
  if (stored == size - 1 && !truncation_reported_) {
    messages_.diagnose("Macro expansion limit exceeded: truncation occurred\n");
    truncation_reported_ = true;
  }
}

}  // namespace engine
