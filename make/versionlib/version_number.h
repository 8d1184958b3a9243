// Version numbers of KOVA library members (3, 3.2, 3.2.1, 2.*, 2.4.*-1) and
// the tests that choose one version out of a library's headers.
#pragma once

#include <cstdint>

namespace dos {
class Messages;
}

namespace versionlib {

// How many components a version number holds.
constexpr int VER_COMPONENTS = 9;
// The component written "*": the latest version on its branch.
constexpr std::int16_t VER_STAR = 32767;
// The component written "*-1": the version before the latest on its branch.
constexpr std::int16_t VER_STAR_MINUS1 = 32766;
// Component 0 of a number whose text broke the grammar.
constexpr std::int16_t VER_ILLEGAL = -32767;

// A version number.  The first 0 from component 1 on ends it; component 0 of
// 0 is the empty number (no version), and a component 0 below 1 means that
// the record holds no legal version.
struct VerNum {
  std::int16_t comp[VER_COMPONENTS];  // components 0 to 8, 0 past the end
};

// Makes `v` empty: all components 0.
void ver_clear(VerNum* v);

// Reads a version text into `v`: empty when the text holds no number,
// VER_ILLEGAL in component 0 when it breaks the grammar.  A component past
// the ninth must read as 0 (there is no room for it); any other makes the
// text illegal.
void ver_parse(const char* text, VerNum* v);

// Writes `v` as text ("3.2.1", "2.*", "0" for the empty number) into `out`,
// which needs room for 62 characters and a NUL.
void ver_format(const VerNum& v, char* out);

// Room for the text of one component ("*", "*-1" or a number) and a NUL.
constexpr int VER_COMP_TEXT_SIZE = 8;

// Puts the text of one component into `out` (room for VER_COMP_TEXT_SIZE):
// "*", "*-1" or the number; 1 when the component is 0, else 0.
int ver_comp_text(std::int16_t component, char* out);

// Non-zero when the two numbers are the same.
int ver_equal(const VerNum& a, const VerNum& b);

// The index of the last component of `v` (0 for the empty number).
int ver_last(const VerNum& v);

// Adds 1 to the last component of `v` (the empty number becomes 1); returns
// that component's index.
int ver_next(VerNum* v);

// How the version `candidate` of a library header stands to `wanted`:
// 2 it is the wanted version, 1 it is an ancestor of it, 3 it is on another
// line of descent, 0 it is a later version on the wanted version's own
// branch (a library out of order; "ERR: ver order, i=%d" is reported to
// `messages`).
int test_ver(const VerNum& wanted, const VerNum& candidate, dos::Messages& messages);

// Non-zero when `found`, the last ancestor a library scan kept, satisfies
// `wanted`: the same number, or for a wanted number ending in "*" a version
// with the components before the "*" and at most one more.  (A wanted
// number ending in "*-1" here is an internal error: "ERR: LDnM1" is
// reported to `messages`.)
int ver_matches(const VerNum& wanted, const VerNum& found, dos::Messages& messages);

}  // namespace versionlib
