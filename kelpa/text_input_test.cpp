/*
 * Checks TextInput on real files: a test writes its bytes to a temporary file, reads them back
 * through one or more of the methods, and compares the result with what the text rules give. The
 * helpers read_line and all_lines put lines together from their parts, so the expected lines do
 * not depend on where a block ends. They also serve as the reference for lines taken in bulk. The
 * last test uses a handle whose reads fail.
 */
#include "kelpa/text_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "dos/file_system.h"
#include "dos/files.h"
#include "tests/support/test_support.h"

namespace kelpa {
namespace {

using testing_support::TempDir;

// A TextInput over a file holding `bytes`.
class Input {
 public:
  explicit Input(const std::string& bytes) {
    testing_support::write_file(dir_ / "f", bytes);
    handle_ = dos::FileSystem().open_read(dir_ / "f");
    text_ = std::make_unique<TextInput>(handle_);
  }
  // TextInput leaves its handle open, so it is closed here, before dir_ is destroyed.
  ~Input() { ::close(handle_); }
  TextInput& operator*() { return *text_; }
  TextInput* operator->() { return text_.get(); }

 private:
  TempDir dir_;
  int handle_ = -1;
  std::unique_ptr<TextInput> text_;
};

// The next line, put together from its parts.
std::string read_line(TextInput& input) {
  std::string line;
  std::string_view part;
  bool complete = false;
  while (!complete) {
    // A failed read ends the loop too, because read_line_part sets complete before it reads.
    // ASSERT_EQ would not compile in a function that returns a value.
    EXPECT_EQ(input.read_line_part(&part, &complete), ReadStatus::ok);
    // Copied at once, since the next read may overwrite the part.
    line += part;
  }
  return line;
}

// Every line up to the end of the text.
std::vector<std::string> all_lines(TextInput& input) {
  std::vector<std::string> lines;
  bool end = false;
  while (input.at_end(&end) == ReadStatus::ok && !end) lines.push_back(read_line(input));
  return lines;
}

using Lines = std::vector<std::string>;

std::string crlf_joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(TextInput, LineRules) {
  // In "x\r\r\ny\r\n\n" the first CR ends "x", the second ends an empty line and takes the LF, and
  // the last LF, with no CR before it, is a line of its own.
  struct Case {
    const char* name;
    // Literals are split after \x1a because a following letter such as 'c' would be read as
    // another hex digit. Bytes with a NUL need the explicit length.
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF and CR alone end lines", "a\r\nb\rc\r\n", {"a", "b", "c"}},
      {"a lone LF is data", "a\nb\r\n\nc", {"a\nb", "\nc"}},
      {"LF belongs only to the CR before it", "x\r\r\ny\r\n\n", {"x", "", "y", "\n"}},
      {"last line without line end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z ends the text inside a line", "ab\x1a" "cd\r\nef\r\n", {"ab"}},
      {"Ctrl-Z right after a CR", "a\r\x1a\nb\r\n", {"a"}},
      {"Ctrl-Z first", "\x1a" "abc", {}},
      {"empty file", "", {}},
      {"NUL and high bytes are data", std::string("a\0\xff", 3) + "\r\n", {std::string("a\0\xff", 3)}},
      {"long lines are kept whole",
       std::string(256, 'x') + "\r\nz\r\n" + std::string(1000, 'q') + "\r\n" + std::string(300000, 'w'),
       {std::string(256, 'x'), "z", std::string(1000, 'q'), std::string(300000, 'w')}},
  };
  for (Case& c : cases) {
    Input input(c.bytes);
    EXPECT_EQ(all_lines(*input), c.lines) << c.name;
  }
}

TEST(TextInput, AtTheEndLinesAreEmptyAndCharsAreCtrlZ) {
  Input input("ab\x1a" "cd");
  // This takes two calls: the first gives "ab" as incomplete, the second meets the end and
  // completes the line with an empty part.
  EXPECT_EQ(read_line(*input), "ab");
  EXPECT_TRUE(input->exhausted());
  // Repeated to show that reads at the end change nothing.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_line(*input), "");
    char c = 0;
    ASSERT_EQ(input->read_char(&c), ReadStatus::ok);
    EXPECT_EQ(c, 26);
  }
}

TEST(TextInput, CharsAreTakenAsTheyStand) {
  Input input("\r\n.I");
  std::string got;
  // The file has four bytes; the fifth call is at the end and yields 26.
  for (int i = 0; i < 5; ++i) {
    char c = 0;
    ASSERT_EQ(input->read_char(&c), ReadStatus::ok);
    got += c;
  }
  EXPECT_EQ(got, "\r\n.I\x1a");
}

// Repeats the private constant of TextInput, the largest size its buffer reaches. The bound on
// part sizes below relies on the two being equal.
const std::size_t kBlock = 256 * 1024;

// Lines and line ends that straddle the boundary of the blocks read.
TEST(TextInput, LinesAcrossBlocks) {
  std::string bytes(kBlock - 1, 'a');
  // Each of these CRs is followed by an 'a', so it ends a line of 99 bytes without an LF.
  for (std::size_t i = 99; i < bytes.size(); i += 100) bytes[i] = '\r';
  bytes += "\r\nb\r\n";                     // CR last in the block, LF first in the next
  bytes += std::string(kBlock - 10, 'c');    // a long line over the next boundary
  bytes += "\r\n" + std::string(3 * kBlock, 'd') + "\r\n";  // longer than a block
  // Puts the next CR at an offset one below a multiple of kBlock: the size here is 1310718, which
  // is 262142 past such a multiple, so to_last is 1 and the CR is byte 1310719.
  std::size_t to_last = kBlock - 1 - bytes.size() % kBlock;
  bytes += std::string(to_last, 'e') + "\rf\r\n";  // a lone CR last in a block
  bytes += "\x1a" "gg\r\n";
  Input input(bytes);
  Lines lines = all_lines(*input);
  // The 2621 CRs set by the loop end one line each; the six others are the 43 bytes of 'a' left
  // over, then "b", the runs of 'c', 'd' and 'e', and "f". What follows the Ctrl-Z adds none.
  ASSERT_EQ(lines.size(), (kBlock - 1) / 100 + 6);
  EXPECT_EQ(lines[lines.size() - 6], std::string(kBlock - 1 - (kBlock - 1) / 100 * 100, 'a'));
  EXPECT_EQ(lines[lines.size() - 5], "b");
  EXPECT_EQ(lines[lines.size() - 4], std::string(kBlock - 10, 'c'));
  EXPECT_EQ(lines[lines.size() - 3], std::string(3 * kBlock, 'd'));
  EXPECT_EQ(lines[lines.size() - 2], std::string(to_last, 'e'));
  EXPECT_EQ(lines[lines.size() - 1], "f");
}

// A long line comes in parts of at most a block, each valid until the next read.
TEST(TextInput, ALongLineComesInParts) {
  std::string line(2 * kBlock + 7, 'x');
  // A marker at every 1000th byte helps the comparison show parts that are out of order.
  for (std::size_t i = 0; i < line.size(); i += 1000) line[i] = static_cast<char>('a' + i / 1000 % 26);
  Input input(line + "\r\nnext\r\n");
  std::string whole;
  std::string_view part;
  bool complete = false;
  int parts = 0;
  while (!complete) {
    ASSERT_EQ(input->read_line_part(&part, &complete), ReadStatus::ok);
    EXPECT_LE(part.size(), kBlock);
    whole += part;
    ++parts;
  }
  EXPECT_EQ(whole, line);
  // The line is 7 bytes longer than two blocks, so parts of at most kBlock cannot cover it in
  // fewer than three.
  EXPECT_GE(parts, 3);
  EXPECT_EQ(read_line(*input), "next");
}

// Lines taken in one piece are the lines read_line_part gives, with CR LF.
TEST(TextInput, PlainLinesAreTheLinesReadOneByOne) {
  // The lines ended by a CR alone, "b" and "e", stop take_plain_lines; the LF inside "c\nd" does
  // not.
  std::string bytes = "a\r\nb\rc\nd\r\n" + std::string(255, 'x') + "\r\n" + std::string(256, 'y') +
                      "\r\n\r\n" + "\r\n" + "e\r" + std::string(100000, 'w') + "\r\n";
  while (bytes.size() < kBlock - 1) bytes += "line\r\n";
  // Fixes the length whatever the six-byte steps reach, so that the CR added next is at offset
  // kBlock - 1.
  bytes.resize(kBlock - 1);
  bytes += "\r\nz\r\nlast";
  // The limits 1 and 2 cut runs short; 1000000 exceeds the number of lines, so only the text
  // itself stops a run.
  for (std::int64_t most : {1, 2, 1000000}) {
    Input whole(bytes), mixed(bytes);
    Lines expected = all_lines(*whole);
    Lines got;
    bool end = false;
    // at_end also brings in the next block when the buffer is used up, which take_plain_lines does
    // not do.
    while (mixed->at_end(&end) == ReadStatus::ok && !end) {
      std::int64_t count = 0;
      std::string_view plain = mixed->take_plain_lines(most, &count);
      ASSERT_LE(count, most);
      Lines pieces;
      for (std::size_t at = 0, cr; (cr = plain.find('\r', at)) != std::string_view::npos; at = cr + 2)
        pieces.emplace_back(plain.substr(at, cr - at));
      ASSERT_EQ(static_cast<std::int64_t>(pieces.size()), count);
      // Joining the pieces again confirms that an LF follows each CR, which the step of cr + 2
      // takes for granted.
      ASSERT_EQ(plain, crlf_joined(pieces));
      got.insert(got.end(), pieces.begin(), pieces.end());
      // Nothing was taken, so one line must be read the general way or the loop would not advance.
      if (count == 0) got.push_back(read_line(*mixed));
    }
    EXPECT_EQ(got, expected) << most;
  }
}

TEST(TextInput, Numbers) {
  // A run of 32 zeros and "99" reads as 0, since the "99" lies beyond the limit but is still
  // taken. Forty ones are cut to 32, which is still too large a number.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::int32_t> values;  // read in turn; the next read is invalid
  } cases[] = {
      {"blanks and control bytes across lines", " \t12\r\n\r\n  \x01-5 x", {12, -5}},
      {"no blank needed after a letter-free start", "5 3\r\n", {5, 3, 0, 0}},
      {"a run the end of the text leaves empty is 0", "7 \r\n  ", {7, 0, 0}},
      {"a Ctrl-Z ends a run and the text", "12\x1a" "34", {12, 0}},
      {"only 32 bytes of a run count", std::string(32, '0') + "99 8", {0, 8, 0}},
      {"a run cut to 32 bytes may become invalid", std::string(40, '1') + " 8", {}},
      {"hexadecimal", "$ff -$1\r\n", {255, -1, 0}},
      {"words are invalid", "word 1", {}},
  };
  for (Case& c : cases) {
    Input input(c.bytes);
    for (std::int32_t expected : c.values) {
      // No case expects -99, so a value left unset would be noticed.
      std::int32_t value = -99;
      ASSERT_EQ(input->read_number(&value), ReadStatus::ok) << c.name;
      EXPECT_EQ(value, expected) << c.name;
    }
    // Cases read up to the end of the text stop here, as a further read would give 0 and not
    // invalid. Others have a bad run left, such as the "x" after -5.
    if (!input->exhausted()) {
      std::int32_t value = 0;
      EXPECT_EQ(input->read_number(&value), ReadStatus::invalid) << c.name;
    }
  }
}

TEST(TextInput, SkipLineTakesTheLineEnd) {
  Input input("1 2 rest\r\n" + std::string(kBlock + 3, 's') + "\r\nnext");
  std::int32_t value;
  ASSERT_EQ(input->read_number(&value), ReadStatus::ok);
  ASSERT_EQ(input->read_number(&value), ReadStatus::ok);
  // The second number leaves the blank after it untaken, so this skips " rest" and its line end.
  ASSERT_EQ(input->skip_line(), ReadStatus::ok);
  ASSERT_EQ(input->skip_line(), ReadStatus::ok);  // a line longer than a block
  EXPECT_EQ(read_line(*input), "next");
}

TEST(TextInput, AFailedReadIsReported) {
  SKIP_ON_WINDOWS("a file whose reads fail (/proc/self/mem)");
  // Reading the start of a process's memory fails with an I/O error.
  int handle = dos::FileSystem().open_read("/proc/self/mem");
  ASSERT_GE(handle, 0);
  TextInput input(handle);
  bool end = false;
  // The constructor reads nothing, so the failure first appears here, when at_end needs a byte.
  EXPECT_EQ(input.at_end(&end), ReadStatus::failed);
  EXPECT_EQ(input.error(), EIO);
  ::close(handle);
}

}  // namespace
}  // namespace kelpa
