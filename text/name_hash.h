// Hashing names for the open-addressing tables of names (the node graph,
// directory listings): eight bytes at a time, with the upper-casing that
// goes with it done on the same eight bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace text {

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes of `word` with every ASCII letter a to z upper-cased and
// every other byte as it was.
constexpr std::uint64_t upcase_word(std::uint64_t word) {
  std::uint64_t low7 = word & (0x7F * kOnes);
  std::uint64_t above_z = low7 + (0x7F - 'z') * kOnes;   // high bit set where a byte is above 'z'
  std::uint64_t from_a = low7 + (0x80 - 'a') * kOnes;    // high bit set where a byte is 'a' or above
  std::uint64_t lower = (from_a ^ above_z) & ~word & (0x80 * kOnes);
  return word ^ (lower >> 2);                            // 0x20 off each lower-case letter
}

// The high bit of every byte of `word` that is zero (a byte beyond the
// bytes loaded is zero too: callers look for non-zero bytes).
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
  return (word - kOnes) & ~word & (0x80 * kOnes);
}

constexpr std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

inline std::uint64_t load(const char* p, std::size_t n) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, n);
  return word;
}

inline std::uint32_t finish(std::uint64_t h, std::size_t size) {
  h = mix(h, size);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace detail

// The hash of `name` as it stands.
inline std::uint32_t hash_name(std::string_view name) {
  std::uint64_t h = 0;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) h = detail::mix(h, detail::load(name.data() + i, 8));
  if (i < name.size()) h = detail::mix(h, detail::load(name.data() + i, name.size() - i));
  return detail::finish(h, name.size());
}

// The hash of `name` upper-cased: the same for every case of a name, and
// equal to hash_name of the upper-cased name.
inline std::uint32_t hash_folded(std::string_view name) {
  std::uint64_t h = 0;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) h = detail::mix(h, detail::upcase_word(detail::load(name.data() + i, 8)));
  if (i < name.size()) h = detail::mix(h, detail::upcase_word(detail::load(name.data() + i, name.size() - i)));
  return detail::finish(h, name.size());
}

// Upper-cases the `size` bytes at `name` in place and returns their hash
// (that of hash_name of the result).  With `slashes`, also tells whether a
// '/' or a '\\' was among them.
inline std::uint32_t upcase_and_hash(char* name, std::size_t size, bool* slashes = nullptr) {
  std::uint64_t h = 0;
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < size; i += 8) {
    std::size_t n = size - i < 8 ? size - i : 8;
    std::uint64_t word = detail::load(name + i, n);
    if (slashes) seen |= detail::zero_bytes(word ^ ('/' * detail::kOnes)) | detail::zero_bytes(word ^ ('\\' * detail::kOnes));
    word = detail::upcase_word(word);
    std::memcpy(name + i, &word, n);
    h = detail::mix(h, word);
  }
  if (slashes) *slashes = seen != 0;
  return detail::finish(h, size);
}

}  // namespace text
