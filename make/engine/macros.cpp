#include "make/engine/macros.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "dos/environment.h"

bool truncation_reported = false;

namespace {

// The macro table.  Lookups and removals only ever concern the newest
// definition of one name, so the table keeps, for every name, a stack of its
// definitions (newest last): every operation costs a hash probe however many
// macros a makefile defines.
std::unordered_map<std::string, std::vector<Macro>>& macro_table() {
  static std::unordered_map<std::string, std::vector<Macro>> table;
  return table;
}

}  // namespace

void define_macro(const char* name, const char* value) {
  macro_table()[name].push_back(Macro{name, value});
}

int undefine_macro(const char* name) {
  auto& table = macro_table();
  auto found = table.find(name);
  if (found == table.end()) return -1;
  found->second.pop_back();
  if (found->second.empty()) table.erase(found);
  return 0;
}

const char* lookup_macro(const char* name) {
  auto& table = macro_table();
  auto found = table.find(name);
  return found == table.end() ? nullptr : found->second.back().value.c_str();
}

void reset_macros() {
  macro_table().clear();
  truncation_reported = false;
}

void expand_macros(const char* source, char* dest, std::size_t size, char introducer) {
  if (size == 0) return;
  std::size_t stored = 0;
  auto store = [&](char c) {
    if (stored < size - 1) dest[stored++] = c;
  };
  const char* p = source;
  std::string name;
  while (*p) {
    if (*p != introducer) {
      store(*p++);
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
        p = start + name.size();
        std::fprintf(stderr, "Missing `)':\n  %s\n", source);
      }
    } else {
      name.assign(1, p[1]);
      p += 2;
    }

    const char* value = lookup_macro(name.c_str());
    if (!value && name.size() > 2 && name.front() == '%' && name.back() == '%') {
      std::string variable = name.substr(1, name.size() - 2);
      value = dos::get_env(variable.c_str());
      if (!value) value = "";
    }
    if (!value) {
      std::fprintf(stderr, "Undefined macro: %s\n", name.c_str());
      continue;
    }
    while (*value && stored < size - 1) dest[stored++] = *value++;
  }
  dest[stored] = '\0';
  if (stored == size - 1 && !truncation_reported) {
    std::fputs("Macro expansion limit exceeded: truncation occurred\n", stderr);
    truncation_reported = true;
  }
}
