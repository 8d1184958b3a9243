#include "kelpa/new_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kelpa {
namespace {

// A disk that takes `capacity` bytes and then fails with `error`.
class FakeDisk final : public Disk {
 public:
  FakeDisk(std::size_t capacity, int error) : capacity_(capacity), error_(error) {}
  std::size_t write(const void* bytes, std::size_t count, int* error) override {
    std::size_t took = std::min(count, capacity_ - stored.size());
    stored.append(static_cast<const char*>(bytes), took);
    if (took < count) *error = error_;
    return took;
  }
  bool close(int* error) override {
    if (close_error) *error = close_error;
    return close_error == 0;
  }
  std::string stored;
  int close_error = 0;

 private:
  std::size_t capacity_;
  int error_;
};

// Lines of random lengths, now and then a run of empty lines, and rarely a
// line longer than the buffer.
std::vector<std::string> make_lines(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  while (lines.size() < count) {
    if (random() % 200 == 0) {
      lines.resize(std::min<std::size_t>(count, lines.size() + random() % 3000));
      continue;
    }
    std::string line(random() % (random() % 2000 == 0 ? 300000 : 256), ' ');
    for (char& c : line) c = static_cast<char>('a' + random() % 26);
    lines.push_back(line);
  }
  return lines;
}

std::string with_line_ends(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\r\n";
  return all;
}

struct Outcome {
  CloseResult::Kind kind;
  int code;
  std::uint64_t noticed_at;  // bytes given when put_line failed
};

// Gives the lines to `file` in each of the ways it takes them: runs of
// empty lines at once, the others in turn as lines, as bytes and in parts.
Outcome write_all(NewFile& file, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size();) {
    bool ok;
    std::string_view line = lines[i];
    if (line.empty()) {
      std::size_t run = 0;
      while (i + run < lines.size() && lines[i + run].empty()) ++run;
      ok = file.put_empty_lines(run);
      i += run;
      continue;
    } else if (i % 3 == 1) {
      ok = file.put_bytes(lines[i] + "\r\n");
    } else if (i % 3 == 2) {
      for (std::size_t at = 0; at < line.size(); at += i % 100 + 1) file.put_text(line.substr(at, i % 100 + 1));
      ok = file.end_line();
    } else {
      ok = file.put_line(line);
    }
    ++i;
    if (!ok) return {CloseResult::Kind::write_error, 0, file.produced()};
  }
  CloseResult closed = file.close();
  return {closed.kind, closed.code, file.produced()};
}

// What the 128-byte buffer meets with a disk that takes `capacity` of the
// `total` bytes: nothing, a failed full block (a write error after the
// line that filled it), or a failed last block at the close.
CloseResult::Kind expected_kind(std::size_t capacity, std::size_t total) {
  if (total <= capacity) return CloseResult::Kind::ok;
  std::size_t failed_block_end = (capacity / DOS_BLOCK + 1) * DOS_BLOCK;
  return failed_block_end <= total ? CloseResult::Kind::write_error : CloseResult::Kind::last_block;
}

TEST(NewFile, OutcomeIsThatOfTheSmallBuffer) {
  for (std::size_t line_count : {0u, 1u, 3u, 40000u}) {
    std::vector<std::string> lines = make_lines(line_count, static_cast<unsigned>(line_count));
    std::string all = with_line_ends(lines);
    std::size_t total = all.size();
    std::size_t last_full = total / DOS_BLOCK * DOS_BLOCK;
    std::vector<std::size_t> capacities = {0,     1,      127,    128,    129,    255,   256,
                                           65535, 65536,  65537,  262143, 262144, 262145, 520000};
    for (std::size_t near : {last_full, total})
      for (std::size_t delta : {0u, 1u, 2u}) capacities.insert(capacities.end(), {near - delta, near + delta});
    for (std::size_t capacity : capacities) {
      if (capacity > total + 2) continue;
      SCOPED_TRACE("lines " + std::to_string(line_count) + ", total " + std::to_string(total) +
                   ", capacity " + std::to_string(capacity));
      FakeDisk disk(capacity, ENOSPC);
      auto file = std::make_unique<NewFile>(&disk);
      Outcome outcome = write_all(*file, lines);
      CloseResult::Kind kind = expected_kind(capacity, total);
      EXPECT_EQ(outcome.kind, kind);
      if (kind == CloseResult::Kind::last_block) {
        EXPECT_EQ(outcome.code, 101);
      }
      if (kind == CloseResult::Kind::write_error) {
        // Never before the line that filled the failed block.
        EXPECT_GE(outcome.noticed_at, (capacity / DOS_BLOCK + 1) * DOS_BLOCK);
      }
      EXPECT_EQ(disk.stored, all.substr(0, std::min(capacity, total)));
    }
  }
}

// Before the run ends early, the file holds every full block given so far,
// and a failed one among them is reported.
TEST(NewFile, SettleWritesTheFullBlocks) {
  std::vector<std::string> lines = make_lines(40, 7);
  std::string all = with_line_ends(lines);
  for (std::size_t capacity : {0u, 200u, 256u, 1000u, 100000u}) {
    FakeDisk disk(capacity, ENOSPC);
    auto file = std::make_unique<NewFile>(&disk);
    for (const std::string& line : lines) ASSERT_TRUE(file->put_line(line));
    std::size_t full = all.size() / DOS_BLOCK * DOS_BLOCK;
    EXPECT_EQ(file->settle(), full <= capacity) << capacity;
    EXPECT_EQ(disk.stored, all.substr(0, std::min(full, capacity))) << capacity;
  }
}

// A line is read whole before the small buffer takes it: a failed write
// that only a part of the line being copied has filled is not met before a
// read of that line fails, and the part is not written by settle.
TEST(NewFile, APartCountsOnceItsLineHasEnded) {
  std::string lines;
  for (int i = 0; i < 125; ++i) lines += "line " + std::to_string(i % 10) + "\r\n";  // 1000 bytes
  const std::string part(300000, 'p');  // more than the buffer holds
  const std::string all = lines + part + "\r\n";
  struct Case {
    std::size_t capacity;
    bool settled;  // what settle says with the part given
  } cases[] = {
      {all.size(), true},  // no write fails
      {500, false},        // a block of the whole lines failed
      {100000, true},      // a block that the part filled failed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    FakeDisk disk(c.capacity, ENOSPC);
    auto file = std::make_unique<NewFile>(&disk);
    file->put_bytes(lines);  // a failure may be met here or later
    file->put_text(part);
    EXPECT_EQ(file->settle(), c.settled);
    EXPECT_EQ(file->end_line(), c.capacity == all.size());
    EXPECT_EQ(disk.stored, all.substr(0, disk.stored.size()));
    EXPECT_EQ(disk.stored.size() == c.capacity, c.capacity < all.size());
  }
  // Without a flush on the way, settle writes the full blocks of the whole lines only.
  FakeDisk disk(all.size(), ENOSPC);
  auto file = std::make_unique<NewFile>(&disk);
  ASSERT_TRUE(file->put_bytes(lines));
  file->put_text("part");
  EXPECT_TRUE(file->settle());
  EXPECT_EQ(disk.stored, lines.substr(0, lines.size() / DOS_BLOCK * DOS_BLOCK));
}

TEST(NewFile, FailuresAtTheCloseCarryTheirCode) {
  std::vector<std::string> lines = {"short"};
  FakeDisk protected_disk(0, EROFS);
  auto file = std::make_unique<NewFile>(&protected_disk);
  Outcome outcome = write_all(*file, lines);
  EXPECT_EQ(outcome.kind, CloseResult::Kind::last_block);
  EXPECT_EQ(outcome.code, 150);

  FakeDisk closing(100, ENOSPC);
  closing.close_error = EIO;
  file = std::make_unique<NewFile>(&closing);
  outcome = write_all(*file, lines);
  EXPECT_EQ(outcome.kind, CloseResult::Kind::close);
  EXPECT_EQ(outcome.code, 160);
}

}  // namespace
}  // namespace kelpa
