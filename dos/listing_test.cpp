/*
 * Checks the case-insensitive search of a directory listing and the cache that keeps such listings
 * by directory identity. Entries are added by hand, so no disk is read. `offered` refuses each
 * entry it is shown, which makes the search walk the whole group and reveals its order. The cache
 * test counts calls to its readers, to tell a kept answer from a fresh read.
 */
#include "dos/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dos::EntryKind;
using dos::Listing;

// Every entry the search offers for `name`, in the order offered.
std::vector<std::string> offered(const Listing& listing, const std::string& name) {
  std::vector<std::string> names;
  listing.search(name, [&](const char* entry, EntryKind) {
    names.push_back(entry);
    return false;
  });
  return names;
}

TEST(Listing, OffersTheExactSpellingFirstThenTheOthersInByteOrder) {
  Listing listing;
  for (const char* name : {"foo.c", "FOO.C", "Foo.c", "bar.c", "fOo.C"}) listing.add(name, EntryKind::regular);
  EXPECT_EQ(offered(listing, "Foo.c"), (std::vector<std::string>{"Foo.c", "FOO.C", "fOo.C", "foo.c"}));
  EXPECT_EQ(offered(listing, "FOO.c"), (std::vector<std::string>{"FOO.C", "Foo.c", "fOo.C", "foo.c"}));
  EXPECT_EQ(offered(listing, "BAR.C"), std::vector<std::string>{"bar.c"});
  EXPECT_EQ(offered(listing, "baz.c"), std::vector<std::string>{});
  EXPECT_TRUE(listing.has("fOo.C"));
  EXPECT_FALSE(listing.has("FOO.c"));
}

TEST(Listing, TheSearchStopsAtTheEntryTaken) {
  Listing listing;
  listing.add("DATA", EntryKind::directory);
  listing.add("data", EntryKind::regular);
  std::string taken;
  // No entry is spelled "Data", so byte order decides: "DATA" is offered first and refused as a
  // directory, then "data" is accepted.
  EXPECT_TRUE(listing.search("Data", [&](const char* entry, EntryKind kind) {
    taken = entry;
    return kind == EntryKind::regular;
  }));
  EXPECT_EQ(taken, "data");
  EXPECT_FALSE(listing.search("Data", [](const char*, EntryKind kind) { return kind == EntryKind::other; }));
}

// Many names, only ASCII letters folded; the table grows as they come.
TEST(Listing, FindsEveryOneOfManyNames) {
  Listing listing;
  for (int i = 0; i < 5000; ++i) listing.add("n" + std::to_string(i) + (i % 2 ? "\xe9" : "\xc9"), EntryKind::regular);
  EXPECT_EQ(listing.size(), 5000u);
  for (int i = 0; i < 5000; i += 7) {
    // For i = 7 the entry is "n7\xe9": "N7\xe9" must find it and "N7\xc9" must not. Steps of 7
    // alternate odd and even, so both endings are tried.
    std::string name = "N" + std::to_string(i) + (i % 2 ? "\xe9" : "\xc9");
    EXPECT_EQ(offered(listing, name).size(), 1u) << i;
    std::string other = "N" + std::to_string(i) + (i % 2 ? "\xc9" : "\xe9");  // beyond ASCII: another name
    EXPECT_EQ(offered(listing, other).size(), 0u) << i;
  }
}

// Listings are kept by the directory they list, read once each.
TEST(ListingCache, ReadsEachDirectoryOnceByItsIdentity) {
  dos::ListingCache cache;
  int reads = 0;
  auto reader = [&](const char* first) {
    // `first` is captured by value because the inner function runs after this call has returned.
    return [&reads, first] {
      ++reads;
      auto listing = std::make_unique<Listing>();
      listing->add(first, EntryKind::regular);
      return listing;
    };
  };
  // `one` shares its first number with `two` and its second with `elsewhere`, so comparing only
  // half of the identity would mix up two directories.
  dos::FileId one{1, 10}, two{1, 20}, elsewhere{2, 10};
  EXPECT_FALSE(cache.asked(one));
  Listing* first = cache.get(one, reader("a"));
  EXPECT_EQ(cache.get(one, reader("b")), first);
  EXPECT_TRUE(first->has("a"));
  EXPECT_NE(cache.get(two, reader("c")), first);
  EXPECT_NE(cache.get(elsewhere, reader("d")), first);
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(cache.find(one), first);
  // One that cannot be read is not read again.
  dos::FileId locked{3, 1};
  EXPECT_EQ(cache.get(locked, [&] { ++reads; return std::unique_ptr<Listing>(); }), nullptr);
  EXPECT_EQ(cache.get(locked, reader("e")), nullptr);
  EXPECT_TRUE(cache.asked(locked));
  EXPECT_EQ(reads, 4);
  // Clearing destroys the listings the cache owns, so `first` dangles from here on.
  cache.clear();
  EXPECT_FALSE(cache.asked(one));
  EXPECT_EQ(cache.find(one), nullptr);
}

}  // namespace
