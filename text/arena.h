// An arena of characters: many small texts (names) that live as long as
// the arena, in a few large blocks instead of one allocation each.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace text {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // A copy of `s` with a NUL after it, writable, at a fixed address.
  char* copy(std::string_view s) {
    std::size_t need = s.size() + 1;
    if (need > left_) grow(need);
    char* out = next_;
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    next_ += need;
    left_ -= need;
    return out;
  }

 private:
  // Blocks start small and double, up to a size beyond which doubling gains
  // nothing; they are not cleared, since every byte is written before use.
  static constexpr std::size_t kFirstBlock = 4 * 1024;
  static constexpr std::size_t kLargestBlock = 256 * 1024;
  void grow(std::size_t need) {
    std::size_t block = blocks_.empty() ? kFirstBlock : std::min(2 * block_size_, kLargestBlock);
    block_size_ = block;
    std::size_t size = need > block ? need : block;
    blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
    next_ = blocks_.back().get();
    left_ = size;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_size_ = 0;  // of the last block made
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace text
