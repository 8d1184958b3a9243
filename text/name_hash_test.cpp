#include "text/name_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/ascii.h"

namespace {

// Every byte value, in every position of a word, upper-cases as to_upper does.
TEST(NameHash, UpcasesEightBytesAsOneAtATime) {
  for (int c = 0; c < 256; ++c) {
    for (int at = 0; at < 8; ++at) {
      std::string name = "ab\xe4z@[`{";
      name[static_cast<std::size_t>(at)] = static_cast<char>(c);
      std::string word = name;
      text::upcase_and_hash(word.data(), word.size());
      EXPECT_EQ(word, text::upper_cased(name)) << c << " at " << at;
    }
  }
}

TEST(NameHash, EveryCaseOfANameHashesAlike) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string name(rng() % 40, ' ');
    for (char& c : name) c = static_cast<char>(rng() % 2 ? 'a' + rng() % 26 : rng() % 256);
    std::string upper = text::upper_cased(name);
    std::string upcased = name;
    std::uint32_t hash = text::upcase_and_hash(upcased.data(), upcased.size());
    EXPECT_EQ(upcased, upper);
    EXPECT_EQ(hash, text::hash_name(upper));
    EXPECT_EQ(text::hash_folded(name), text::hash_name(upper));
  }
  // Names that differ, also only in length or in a byte above 127, hash apart.
  EXPECT_NE(text::hash_name("MAIN.C"), text::hash_name("MAIN.H"));
  EXPECT_NE(text::hash_name(std::string_view("A\0", 2)), text::hash_name("A"));
  EXPECT_NE(text::hash_folded("\xe4"), text::hash_folded("\xc4"));
}

}  // namespace
