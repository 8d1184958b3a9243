/*
 * Checks the reader and the writer of DOS text against short texts and the results expected of
 * them. The line tests feed a text from memory through parts_of; the byte-order mark test uses
 * marked, which sends it down a pipe in small writes. Both helpers gather parts until get_line
 * returns false.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dos/byte_source.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "tests/support/test_support.h"

namespace {

// Every part that get_line hands out for `content`, with a buffer of `size`.
std::vector<std::string> parts_of(const std::string& content, int size) {
  dos::MemorySource source(content);
  dos::TextReader reader(source);
  std::vector<char> line(static_cast<std::size_t>(size));
  std::vector<std::string> parts;
  while (reader.get_line(line.data(), size)) parts.emplace_back(line.data());
  return parts;
}

using Parts = std::vector<std::string>;

TEST(TextReader, DropsEveryCarriageReturn) {
  EXPECT_EQ(parts_of("a\r\nb\rc\r\n\r\n", 512), (Parts{"a\n", "bc\n", "\n"}));
}

TEST(TextReader, CtrlZEndsTheText) {
  EXPECT_EQ(parts_of("one\r\ntw\x1ao\r\nthree\r\n", 512), (Parts{"one\n", "tw"}));
  // The literal is split because \x takes in every hex digit that follows, and the next letter is
  // one.
  EXPECT_EQ(parts_of("\x1a" "all hidden\n", 512), Parts{});
}

TEST(TextReader, LastLineWithoutNewline) {
  EXPECT_EQ(parts_of("a\nlast", 512), (Parts{"a\n", "last"}));
  EXPECT_EQ(parts_of("", 512), Parts{});
}

TEST(TextReader, LongLinesComeInPartsOf511) {
  // A buffer of 512 holds 511 characters and the NUL: 511 x leave their newline to a part of its
  // own, 600 y split into 511 and 89, and 510 z still fit with their newline.
  std::string x511(511, 'x'), y600(600, 'y');
  EXPECT_EQ(parts_of(x511 + "\n", 512), (Parts{x511, "\n"}));
  EXPECT_EQ(parts_of(y600 + "\n", 512), (Parts{std::string(511, 'y'), std::string(89, 'y') + "\n"}));
  EXPECT_EQ(parts_of(std::string(510, 'z') + "\n", 512), Parts{std::string(510, 'z') + "\n"});
}

TEST(TextReader, ReadsAcrossItsOwnBlocks) {
  // The lines come to 228,890 bytes, more than three blocks of the largest size.
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  auto parts = parts_of(content, 512);
  ASSERT_EQ(parts.size(), 20000u);
  EXPECT_EQ(parts[12345], "line 12345\n");
}

// The mark and the lines that follow it, with the text fed through a pipe
// `chunk` bytes a write, so that the mark may come in pieces.
std::pair<dos::ByteOrderMark, Parts> marked(const std::string& content, std::size_t chunk) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < content.size(); at += chunk) {
      ::write(ends[1], content.data() + at, std::min(chunk, content.size() - at));
      // The pause makes it likely, not certain, that each write is read on its own; the expected
      // result is the same either way.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(ends[1]);
  });
  dos::HandleSource source(ends[0]);
  dos::TextReader reader(source);
  auto mark = reader.take_byte_order_mark();
  Parts parts;
  char line[512];
  while (reader.get_line(line, sizeof line)) parts.emplace_back(line);
  // The reader may stop at a Ctrl-Z while bytes are still to be written, and a write after the
  // read end is closed would raise SIGPIPE.
  writer.join();
  ::close(ends[0]);
  return {mark, parts};
}

TEST(TextReader, AUtf8MarkIsSkippedAndAUtf16MarkSaid) {
  using dos::ByteOrderMark;
  // The UTF-16 texts are given with a length because they hold NULs; the parts are copied as C
  // strings, so they stop at the first one.
  struct Case {
    std::string content;
    ByteOrderMark mark;
    Parts parts;
  } cases[] = {
      {"\xEF\xBB\xBF" "CC = cl\r\nx\r\n", ByteOrderMark::utf8, {"CC = cl\n", "x\n"}},
      {"\xEF\xBB\xBF", ByteOrderMark::utf8, {}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", ByteOrderMark::utf8, {"\xEF\xBB\xBF" "a"}},  // only the first
      {"a\xEF\xBB\xBF", ByteOrderMark::none, {"a\xEF\xBB\xBF"}},
      {"\xEF\xBB" "a\n", ByteOrderMark::none, {"\xEF\xBB" "a\n"}},
      {"\xEF\xBB", ByteOrderMark::none, {"\xEF\xBB"}},
      {std::string("\xFF\xFE" "C\0C\0", 6), ByteOrderMark::utf16, {"\xFF\xFE" "C"}},
      {std::string("\xFE\xFF\0C", 4), ByteOrderMark::utf16, {"\xFE\xFF"}},
      {"\xFF", ByteOrderMark::none, {"\xFF"}},
      {"", ByteOrderMark::none, {}},
      {"\x1a\xEF\xBB\xBF", ByteOrderMark::none, {}},
  };
  for (const Case& c : cases)
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      auto [mark, parts] = marked(c.content, chunk);
      EXPECT_EQ(mark, c.mark) << testing::PrintToString(c.content) << " in writes of " << chunk;
      EXPECT_EQ(parts, c.parts) << testing::PrintToString(c.content) << " in writes of " << chunk;
    }
}

TEST(TextWriter, WritesEveryNewlineAsCrLf) {
  // The x has to survive, since the text is appended.
  std::string out = "x";
  dos::append_dos_text(out, "echo a\n\nb");
  dos::append_dos_text(out, "\n");
  dos::append_dos_text(out, "");
  EXPECT_EQ(out, "xecho a\r\n\r\nb\r\n");
}

}  // namespace
