#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/text_reader.h"
#include "dos/text_writer.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;

// Every part that get_line hands out for `content`, with a buffer of `size`.
std::vector<std::string> parts_of(const std::string& content, int size) {
  TempDir dir;
  testing_support::write_file(dir / "t", content);
  int h = ::open((dir / "t").c_str(), O_RDONLY);
  EXPECT_GE(h, 0);
  dos::TextReader reader(h);
  std::vector<char> line(static_cast<std::size_t>(size));
  std::vector<std::string> parts;
  while (reader.get_line(line.data(), size)) parts.emplace_back(line.data());
  dos::close(h);
  return parts;
}

using Parts = std::vector<std::string>;

TEST(TextReader, DropsEveryCarriageReturn) {
  EXPECT_EQ(parts_of("a\r\nb\rc\r\n\r\n", 512), (Parts{"a\n", "bc\n", "\n"}));
}

TEST(TextReader, CtrlZEndsTheText) {
  EXPECT_EQ(parts_of("one\r\ntw\x1ao\r\nthree\r\n", 512), (Parts{"one\n", "tw"}));
  EXPECT_EQ(parts_of("\x1a" "all hidden\n", 512), Parts{});
}

TEST(TextReader, LastLineWithoutNewline) {
  EXPECT_EQ(parts_of("a\nlast", 512), (Parts{"a\n", "last"}));
  EXPECT_EQ(parts_of("", 512), Parts{});
}

TEST(TextReader, LongLinesComeInPartsOf511) {
  std::string x511(511, 'x'), y600(600, 'y');
  EXPECT_EQ(parts_of(x511 + "\n", 512), (Parts{x511, "\n"}));
  EXPECT_EQ(parts_of(y600 + "\n", 512), (Parts{std::string(511, 'y'), std::string(89, 'y') + "\n"}));
  EXPECT_EQ(parts_of(std::string(510, 'z') + "\n", 512), Parts{std::string(510, 'z') + "\n"});
}

TEST(TextReader, ReadsAcrossItsOwnBlocks) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  auto parts = parts_of(content, 512);
  ASSERT_EQ(parts.size(), 20000u);
  EXPECT_EQ(parts[12345], "line 12345\n");
}

TEST(TextWriter, WritesEveryNewlineAsCrLf) {
  TempDir dir;
  std::FILE* f = dos::write_stream(::open((dir / "out.bat").c_str(), O_WRONLY | O_CREAT, 0644));
  ASSERT_TRUE(f);
  dos::write_text(f, "echo a\n\nb");
  dos::write_text(f, "\n");
  std::fclose(f);
  EXPECT_EQ(testing_support::read_file(dir / "out.bat"), "echo a\r\n\r\nb\r\n");
  EXPECT_EQ(dos::write_stream(-1), nullptr);
}

}  // namespace
