// The macro table and macro expansion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos {
class Messages;
}

namespace engine {

// One definition.  A newer definition of a name hides the older ones
// until it is undefined.
struct Macro {
  std::string name;   // as written; case matters
  std::string value;  // never empty when defined from a makefile
};

class MacroTable {
 public:
  // Says what goes wrong in an expansion to `messages`.
  explicit MacroTable(dos::Messages& messages) : messages_(messages) {}
  MacroTable(const MacroTable&) = delete;
  MacroTable& operator=(const MacroTable&) = delete;

  // Adds a definition; it hides any older one of the same name.
  void define_macro(const char* name, const char* value);

  // Removes the newest definition of `name`: 0, or -1 when there is none.
  int undefine_macro(const char* name);

  // The value of the newest definition of `name`, or null.
  const char* lookup_macro(std::string_view name) const;

  // Expands the references in `source` into `dest`, which holds `size` bytes
  // (at most size - 1 characters and a NUL).  `introducer` starts a
  // reference: a doubled introducer stands for itself, "(NAME)" names a
  // macro, any other single character is a one-letter name.  #(%NAME%) falls
  // back on the environment.  One pass: values are not scanned again.
  void expand_macros(const char* source, char* dest, std::size_t size, char introducer);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // Lookups and removals only ever concern the newest definition of one
  // name, so the table keeps, for every name, a stack of its definitions
  // (newest last): every operation costs a hash probe.
  std::unordered_map<std::string, std::vector<Macro>, Hash, std::equal_to<>> table_;
  dos::Messages& messages_;
  bool truncation_reported_ = false;  // the expansion-limit message has been said (at most once a run)
};

}  // namespace engine
