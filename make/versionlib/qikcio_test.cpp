/*
 * Runs the record reader over files put on a fake disk and checks the records, the messages and
 * the buffer state it leaves behind. The fixture owns the disk, the settings and the reader, and
 * holds references into the reader, so a test can inspect that state and also force it. Helpers
 * build content of an exact length, because many cases depend on where a CR, a delimiter or a
 * record falls against the block end at 9216. Cases worked out by hand come first, then seeded
 * random files compared with a whole-text model, then misuse that ends the process.
 */
#include "make/versionlib/qikcio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fake_disk.h"
#include "tests/support/recorded_messages.h"

namespace versionlib {

// The reader's state, as the tests see and set it.
struct RecordReaderState {
  // These return references, not copies, so a test can force a state that the public calls would
  // not produce.
  static std::int16_t& eof(RecordReader& r) { return r.InpEOF; }
  static InpBuffer& buffer(RecordReader& r) { return r.InpBuf; }
  static unsigned char& prev_last(RecordReader& r) { return r.InpPrevLast; }
  static std::int16_t& malformed(RecordReader& r) { return r.InpMalformed; }
};

}  // namespace versionlib

namespace {

using namespace versionlib;

using testing_support::FakeDisk;
using testing_support::RecordedMessages;

constexpr char CR = '\r';
constexpr char CTRL_Z = '\x1a';
constexpr int kBlock = INP_BLOCK_SIZE;
// Written into the byte after the longest record, to see that no reader
// writes there.
constexpr unsigned char kCanary = 0xA5;

std::string text(const PStr& rec) { return std::string(reinterpret_cast<const char*>(rec.s + 1), rec.s[0]); }

// The length goes into one byte, so `bytes` may hold at most 255. The record starts zeroed, which
// leaves a NUL after shorter contents.
PStr pstr(const std::string& bytes) {
  PStr rec{};
  rec.s[0] = static_cast<unsigned char>(bytes.size());
  std::memcpy(rec.s + 1, bytes.data(), bytes.size());
  return rec;
}

// Delimiter settings: the two lengths, then the delimiters.
PStr delims(int min, int max, const std::string& set) {
  // The braces build a string of exactly two bytes, so a length of 0 stays a byte instead of
  // ending the text: delims(8, 0, "\n") gives the record 3, 8, 0, 10.
  return pstr(std::string{static_cast<char>(min), static_cast<char>(max)} + set);
}

// `n` bytes of complete lines (each at most 100 bytes, ending CR LF); n >= 2.
std::string padding(int n) {
  // Full lines of 100 bytes go in while more than 100 bytes are wanted, and the last line takes
  // the remainder. padding(9216) is 92 lines of 100 bytes and one of 16: 14 times q, CR, LF.
  std::string out;
  while (n - static_cast<int>(out.size()) > 100) out += std::string(98, 'p') + "\r\n";
  out += std::string(n - out.size() - 2, 'q') + "\r\n";
  return out;
}

// The records that `padding(n)` reads as.
std::vector<std::string> padding_lines(int n) {
  std::vector<std::string> lines;
  std::string bytes = padding(n);
  for (size_t at = 0; at < bytes.size();) {
    // The search finds a CR each time, since every line of the padding ends in CR LF; the step of
    // 2 passes both.
    size_t cr = bytes.find(CR, at);
    lines.push_back(bytes.substr(at, cr - at));
    at = cr + 2;
  }
  return lines;
}

// A reader with the settings every run starts with; the test bodies name
// the reader's state and operations as the module does.
class Qikcio : public testing::Test {
 protected:
  // The reader keeps references to the disk, the settings and `said`, and its destructor closes a
  // file through the disk. They are declared before it so that they are built first and destroyed
  // last.
  FakeDisk disk;
  RecordSettings settings;
  RecordedMessages messages;
  // What the reader says goes to `messages`, or where a test sends it.
  struct Said final : dos::Messages {
    // The reader's reference to its messages is fixed at construction. This relay stands in
    // between, so that changing `to` redirects the output of a reader that already exists.
    explicit Said(dos::Messages* first) : to(first) {}
    dos::Messages* to;
    void write(dos::Channel channel, std::string_view text) override { to->write(channel, text); }
  } said{&messages};
  RecordReader reader{disk, settings, said};
  // From here on the names are aliases of the live state and settings: assigning to InpEOF or
  // InpCounted in a test changes what the reader does next.
  std::int16_t& InpEOF = RecordReaderState::eof(reader);
  InpBuffer& InpBuf = RecordReaderState::buffer(reader);
  unsigned char& InpPrevLast = RecordReaderState::prev_last(reader);
  std::int16_t& InpMalformed = RecordReaderState::malformed(reader);
  unsigned char& guard = InpBuf.data[INP_BLOCK_SIZE];
  std::int16_t& InpCounted = settings.InpCounted;
  std::int16_t& InpMinLen = settings.InpMinLen;
  std::int16_t& InpMaxLen = settings.InpMaxLen;
  bool (&InpDelims)[256] = settings.InpDelims;
  int InpOpen(const char* path) { return reader.InpOpen(path); }
  void InpClose() { reader.InpClose(); }
  void InpFill() { reader.InpFill(); }
  void InpReadLine(PStr* rec) { reader.InpReadLine(rec); }
  void InpReadCounted(PStr* rec) { reader.InpReadCounted(rec); }
  void InpReadDelimited(PStr* rec) { reader.InpReadDelimited(rec); }
  void InpContinueDelimited(PStr* rec) { reader.InpContinueDelimited(rec); }
  std::int16_t InpReadBytes(std::int16_t count, unsigned char* dest) { return reader.InpReadBytes(count, dest); }
  void InpSetDelims(const PStr& delim) { reader.InpSetDelims(delim); }

  // Writes `bytes` to a file and opens it under another case of its name.
  void open(const std::string& bytes) {
    disk.add("input.dat", bytes);
    // An ASSERT leaves only the function it stands in, so a failed open is recorded but the
    // calling test goes on.
    ASSERT_EQ(InpOpen("INPUT.DAT"), 1);
  }

  // One record through `reader`, which must leave the byte after the
  // longest record alone.
  std::string read_with(void (RecordReader::*read)(PStr*)) {
    // The record is left uninitialised apart from the canary, so a reader that forgot to set the
    // length would not be hidden by a zero.
    PStr rec;
    rec.s[256] = kCanary;
    (reader.*read)(&rec);
    EXPECT_EQ(rec.s[256], kCanary);
    return text(rec);
  }
  std::string read_line() { return read_with(&RecordReader::InpReadLine); }
  std::string read_counted() { return read_with(&RecordReader::InpReadCounted); }
  std::string read_chunk() { return read_with(&RecordReader::InpReadDelimited); }
  std::string read_bytes(int count) {
    // One canary byte follows the room asked for. A negative count counts as no room, which leaves
    // just the canary and still gives the reader a valid pointer.
    std::vector<unsigned char> dest(static_cast<size_t>(std::max(count, 0)) + 1, kCanary);
    int got = InpReadBytes(static_cast<std::int16_t>(count), dest.data());
    EXPECT_EQ(dest.back(), kCanary);
    EXPECT_GE(got, 0);
    EXPECT_LE(got, std::max(count, 0));
    return std::string(dest.begin(), dest.begin() + got);
  }

  // Every record `read` delivers before the end of input, which must then
  // come as an empty record with InpEOF set.
  template <class Read>
  std::vector<std::string> read_all(Read read) {
    std::vector<std::string> records;
    // The bound turns a reader that stops advancing into a test failure instead of a hang.
    for (int i = 0; i < 100000; ++i) {
      std::string rec = read();
      // This relies on the last record and the end flag not coming together. The line and chunk
      // readers clear InpEOF after delivering a final piece and set it again on the next read. A
      // counted record cut short does arrive with the flag set, so this loop does not suit that
      // case.
      if (InpEOF) {
        EXPECT_EQ(rec, "");
        return records;
      }
      records.push_back(rec);
    }
    ADD_FAILURE() << "no end of input";
    return records;
  }
  std::vector<std::string> all_lines() { return read_all([&] { return read_line(); }); }
  std::vector<std::string> all_chunks() { return read_all([&] { return read_chunk(); }); }

  // Calls every reader once after the end. Each finds nothing unread and goes through InpFill,
  // which reads no more once InpEOF is set and puts next and size both at 1.
  void expect_ended() {
    EXPECT_TRUE(InpEOF);
    EXPECT_EQ(read_line(), "");
    EXPECT_EQ(read_counted(), "");
    EXPECT_EQ(read_chunk(), "");
    EXPECT_EQ(read_bytes(5), "");
    EXPECT_TRUE(InpEOF);
    EXPECT_EQ(InpBuf.next, 1);
    EXPECT_EQ(InpBuf.size, 1);
  }

};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Qikcio, AFileThatCannotBeOpenedIsAtTheEndOfInput) {
  EXPECT_EQ(InpOpen("missing.dat"), 0);
  EXPECT_TRUE(InpEOF);
  std::string out = reports_of(messages, [&] { expect_ended(); });
  EXPECT_EQ(out, "");
}

TEST_F(Qikcio, OpeningResetsTheBufferButKeepsTheSettings) {
  open("first\r\n");
  // Opening reads nothing, so a switch set between the open and the first read still applies to
  // the first block.
  InpCounted = 1;
  InpSetDelims(delims(3, 9, ";"));
  EXPECT_EQ(read_line(), "first");
  EXPECT_EQ(read_line(), "");
  EXPECT_TRUE(InpEOF);
  // Spoils the guard so that the check after the next open shows that InpOpen writes it again, and
  // not merely that it was left alone.
  guard = 'x';

  open("second");
  EXPECT_FALSE(InpEOF);
  // With next and size both 0 nothing is unread, which makes the first reader call fetch a block;
  // next being 0 also tells InpFill that no short block has been used up yet.
  EXPECT_EQ(InpBuf.next, 0);
  EXPECT_EQ(InpBuf.size, 0);
  EXPECT_EQ(InpPrevLast, ' ');
  EXPECT_EQ(guard, ' ');
  EXPECT_EQ(&guard, &InpBuf.data[kBlock]);
  EXPECT_EQ(InpCounted, 1);
  EXPECT_EQ(InpMinLen, 3);
  EXPECT_EQ(InpMaxLen, 9);
  EXPECT_TRUE(InpDelims[static_cast<unsigned char>(';')]);
  EXPECT_EQ(read_line(), "second");
}

TEST_F(Qikcio, AFileLeftOpenIsClosedByTheNextOpen) {
  disk.add("input.dat", "x");
  // Repeats the open without a close; a handle kept from each round would show up in the count
  // below.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(InpOpen("input.dat"), 1) << i;
  EXPECT_EQ(disk.open_handles(), 1u);
  EXPECT_EQ(read_line(), "x");
  InpClose();
  EXPECT_EQ(disk.open_handles(), 0u);
}

TEST_F(Qikcio, TheFirstRefillShowsTheFirstBlock) {
  // Counted input keeps the Ctrl-Z at index 3. As text, the block would be cut there and size
  // would be 3 instead of 6.
  InpCounted = 1;
  open(".Vc\x1a\r\n");
  InpFill();
  ASSERT_EQ(InpBuf.size, 6);
  EXPECT_EQ(InpBuf.next, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(InpBuf.data), 6), ".Vc\x1a\r\n");
}

TEST_F(Qikcio, AnEmptyFileEndsTheInputAtTheFirstRefill) {
  open("");
  std::string out = reports_of(messages, [&] {
    EXPECT_EQ(read_line(), "");
    expect_ended();
  });
  EXPECT_EQ(out, "");
}

TEST_F(Qikcio, AFileOfExactlyOneBlockEndsAtTheSecondRefill) {
  open(padding(kBlock));
  EXPECT_EQ(all_lines(), padding_lines(kBlock));
  // A block of exactly 9216 bytes does not look like the last one, so InpFill notes its final byte
  // and reads again. That read brings 0 bytes and ends the input. After a shorter block the end is
  // set without another read and the remembered byte is a blank.
  EXPECT_EQ(InpPrevLast, '\n');  // the refill that found nothing followed a full block

  open(padding(kBlock));
  std::string out = reports_of(messages, [&] {
    EXPECT_EQ(read_bytes(kBlock), padding(kBlock));
    EXPECT_FALSE(InpEOF);
    // No message is due here: the refill meets the end before any byte of this run has been
    // copied, and only a run that has started can be cut short.
    EXPECT_EQ(read_bytes(1), "");
    expect_ended();
  });
  EXPECT_EQ(out, "");
}

TEST_F(Qikcio, ACrLfPairSplitBetweenBlocksIsOneLineEndUnlessCounted) {
  // The CR is the last byte of the first block, the LF the first of the second.
  std::string file = padding(kBlock - 16) + std::string(15, 'z') + "\r" + "\nnext\r\n";
  ASSERT_EQ(file[kBlock - 1], CR);
  struct Case { int counted; std::vector<std::string> tail; };
  for (const Case& t : {Case{0, {std::string(15, 'z'), "next"}}, Case{1, {std::string(15, 'z'), "\nnext"}}}) {
    InpCounted = static_cast<std::int16_t>(t.counted);
    open(file);
    EXPECT_EQ(all_lines(), concat(padding_lines(kBlock - 16), t.tail)) << "counted " << t.counted;
  }
}

TEST_F(Qikcio, ACtrlZEndsTheTextUnlessCounted) {
  // The first Ctrl-Z is at index 7, so as text the first block shrinks to 7 bytes. It then counts
  // as a short block, and the two blocks of padding behind it are not fetched.
  std::string file = "one\r\ntw\x1ao\r\n" + padding(2 * kBlock) + "last\r\n";
  InpCounted = 0;
  open(file);
  EXPECT_EQ(all_lines(), (std::vector<std::string>{"one", "tw"}));
  open(file);
  // The run gets the 7 visible bytes and then finds no more, which is reported just as at a
  // physical end of file.
  std::string out = reports_of(messages, [&] { EXPECT_EQ(read_bytes(100), "one\r\ntw"); });
  EXPECT_EQ(out, " File format error\n\n");

  InpCounted = 1;
  open(file);
  std::vector<std::string> lines = all_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "tw\x1ao");
  EXPECT_EQ(lines.back(), "last");
}

TEST_F(Qikcio, ACtrlZInALaterBlockEndsTheTextThere) {
  // The literal is split after the Ctrl-Z because c and d are hex digits and would be taken into
  // the escape. The mark lies at offset 102 of the second block.
  std::string file = padding(kBlock + 100) + "ab\x1a" "cd\r\nef\r\n";
  open(file);
  EXPECT_EQ(all_lines(), concat(padding_lines(kBlock + 100), {"ab"}));
}

TEST_F(Qikcio, LongLinesComeInRecordsOf255) {
  // A record of 255 bytes leaves its CR unread, so the next read starts at that CR. Hence 255
  // gives an extra empty record, as does 510, while 600 gives 255, 255 and 90.
  struct Case { int length; std::vector<int> records; };
  const Case cases[] = {
      {254, {254}}, {255, {255, 0}}, {256, {255, 1}}, {300, {255, 45}}, {510, {255, 255, 0}}, {600, {255, 255, 90}},
  };
  // The line at the start of the file, and running across the block boundary.
  for (int start : {0, kBlock - 100, kBlock - 255, kBlock - 1}) {
    for (const Case& t : cases) {
      std::string line;
      // The letters cycle, so a piece that is shifted or delivered twice does not compare equal.
      for (int i = 0; i < t.length; ++i) line += static_cast<char>('a' + i % 26);
      std::string lead = start == 0 ? "" : padding(start);
      open(lead + line + "\r\nafter\r\n");
      std::vector<std::string> expected = start == 0 ? std::vector<std::string>{} : padding_lines(start);
      int at = 0;
      for (int n : t.records) {
        expected.push_back(line.substr(at, n));
        at += n;
      }
      expected.push_back("after");
      EXPECT_EQ(all_lines(), expected) << "length " << t.length << " from " << start;
    }
  }
}

TEST_F(Qikcio, ALastLineWithoutCrIsDeliveredWhole) {
  // The 30 bytes lie wholly in the first block, run over its end as 10 and 20, or start the second
  // block.
  for (int start : {0, 5, kBlock - 10, kBlock}) {
    std::string lead = start == 0 ? "" : padding(start);
    open(lead + std::string(30, 'L'));
    std::vector<std::string> expected = start == 0 ? std::vector<std::string>{} : padding_lines(start);
    for (const std::string& line : expected) ASSERT_EQ(read_line(), line);
    EXPECT_EQ(read_line(), std::string(30, 'L')) << start;
    // When the refill for the rest of the line meets the end, InpReadLine clears the flag again,
    // since a caller that sees InpEOF would discard the line. The next read then sets it.
    EXPECT_FALSE(InpEOF);
    EXPECT_EQ(read_line(), "");
    EXPECT_TRUE(InpEOF);
  }
}

TEST_F(Qikcio, ALineEndIsACrWithOneLfAfterIt) {
  // Only one LF goes with a CR, so after b the second LF opens the next line, which reads LF, c,
  // LF. A LF without a CR before it is plain data.
  open("a\rb\r\n\nc\n\r\r\nd\r\n\r\n");
  EXPECT_EQ(all_lines(), (std::vector<std::string>{"a", "b", "\nc\n", "", "d", ""}));
}

TEST_F(Qikcio, CountedRecordsAreALengthByteAndThatManyBytes) {
  InpCounted = 1;
  // The length 8 is given explicitly because the data holds a zero byte, and the literals are
  // split so that the a of abc is not read as part of the hex escape. The bytes are 3, a, b, c, 0,
  // 2, CR, LF.
  std::string file = std::string("\x03" "abc" "\x00" "\x02" "\r\n", 8);
  open(file);
  std::string out = reports_of(messages, [&] {
    EXPECT_EQ(read_counted(), "abc");
    EXPECT_EQ(read_counted(), "");
    EXPECT_EQ(read_counted(), "\r\n");
    // Taking the last byte does not set the flag; the end is found when the next record asks for
    // its length byte.
    EXPECT_FALSE(InpEOF);
    EXPECT_EQ(read_counted(), "");
    EXPECT_TRUE(InpEOF);
  });
  EXPECT_EQ(out, "");
}

TEST_F(Qikcio, ACountedRecordRunsAcrossTheBlockBoundary) {
  InpCounted = 1;
  // The record has 253 bytes. The first block ends with the length byte and 3 bytes of data, so
  // the remaining 250 come from the second. The CR and LF in it have to come through as data.
  std::string record = "\r\n" + std::string(250, 'r') + "\r";
  std::string file = std::string(kBlock - 4, 'x') + static_cast<char>(record.size()) + record + "\x01z";
  open(file);
  ASSERT_EQ(read_bytes(kBlock - 4), std::string(kBlock - 4, 'x'));
  EXPECT_EQ(read_counted(), record);
  EXPECT_EQ(read_counted(), "z");
}

TEST_F(Qikcio, ACountedRecordCutShortPrintsBothMessagesAndEndsTheInput) {
  // The length byte promises 10 bytes and 4 exist. Starting at 9213, two of them are in the first
  // block and two in the second, so the shortage appears only after a successful refill.
  for (int start : {0, kBlock - 3}) {
    InpCounted = 1;
    open(std::string(start, 'x') + "\x0a" "abcd");
    if (start > 0) {
      ASSERT_EQ(read_bytes(start), std::string(start, 'x'));
    }
    std::string out = reports_of(messages, [&] {
      EXPECT_EQ(read_counted(), "abcd");
      EXPECT_TRUE(InpEOF);
    });
    // The first message comes from InpReadBytes and has a leading blank; the second is added by
    // InpReadCounted when it gets fewer bytes than the length said.
    EXPECT_EQ(out, " File format error\n\nFile format error\n\n") << start;
    EXPECT_FALSE(InpMalformed);  // the file just ends: a record cut short is not malformed
    out = reports_of(messages, [&] { expect_ended(); });
    EXPECT_EQ(out, "");
  }
}

TEST_F(Qikcio, ARunOfBytesCutShortPrintsOneMessage) {
  open("abcdef");
  std::string out = reports_of(messages, [&] {
    EXPECT_EQ(read_bytes(4), "abcd");
    EXPECT_EQ(read_bytes(10), "ef");
    EXPECT_TRUE(InpEOF);
  });
  EXPECT_EQ(out, " File format error\n\n");
}

TEST_F(Qikcio, ARunOfBytesContinuesIntoTheNextBlock) {
  std::string file = std::string(kBlock - 2, 'a') + "bcdef";
  open(file);
  std::string out = reports_of(messages, [&] {
    EXPECT_EQ(read_bytes(kBlock - 2), std::string(kBlock - 2, 'a'));
    // Two bytes come from the end of the first block and two from the start of the second.
    EXPECT_EQ(read_bytes(4), "bcde");
    EXPECT_EQ(read_bytes(1), "f");
    // After f the buffer is used up, so even a count of 0 triggers the refill that ends the input.
    // It does so without a message, as do the calls after it.
    EXPECT_EQ(read_bytes(0), "");
    EXPECT_EQ(read_bytes(-3), "");
    EXPECT_EQ(read_bytes(1), "");
    EXPECT_TRUE(InpEOF);
  });
  EXPECT_EQ(out, "");
}

TEST_F(Qikcio, AReadErrorIsReportedAndEndsTheInput) {
  disk.add("input.dat", "never read");
  disk.fail_reads("input.dat");
  ASSERT_EQ(InpOpen("input.dat"), 1);
  // InpFill treats the failed read as a block of 0 bytes, which sets InpEOF. Later calls do not
  // touch the disk again, so the message comes once.
  std::string out = reports_of(messages, [&] {
    EXPECT_EQ(read_line(), "");
    expect_ended();
  });
  EXPECT_EQ(out, " read error\n\n");
}

TEST_F(Qikcio, DelimitedChunksEndAtTheFirstDelimiterFromTheMinimumOn) {
  InpSetDelims(delims(8, 20, "\n"));
  EXPECT_EQ(InpMinLen, 8);
  EXPECT_EQ(InpMaxLen, 20);
  // Where the LF stands in the unread bytes (from 1; 0 for none), and the
  // chunk that comes out.
  struct Case { std::vector<int> lfs; int chunk; };
  // Positions count from 1. The search runs from position 8 to 19: a LF at 7 is too early, and one
  // at 20 changes nothing because the chunk ends there anyway. With LFs at 4 and 10 the first is
  // passed over and the chunk has 10 bytes.
  const Case cases[] = {
      {{4}, 20}, {{4, 10}, 10}, {{8}, 8}, {{7}, 20}, {{19}, 19}, {{20}, 20}, {{21}, 20}, {{}, 20}, {{9, 12}, 9},
  };
  for (const Case& t : cases) {
    std::string file(40, 'a');
    for (int at : t.lfs) file[at - 1] = '\n';
    open(file);
    EXPECT_EQ(read_chunk(), file.substr(0, t.chunk)) << "LF at " << (t.lfs.empty() ? 0 : t.lfs.back());
    // The second chunk starts right after the first, and its minimum is counted afresh: with the
    // LF at 21 it stands first in that chunk and is too early to end it.
    EXPECT_EQ(read_chunk(), file.substr(t.chunk, 20));
  }
}

TEST_F(Qikcio, ADelimitedChunkAtTheEndOfInputIsShort) {
  InpSetDelims(delims(8, 20, "\n"));
  open(std::string(25, 'a'));
  EXPECT_EQ(all_chunks(), (std::vector<std::string>{std::string(20, 'a'), std::string(5, 'a')}));
}

TEST_F(Qikcio, ADelimitedChunkRunsAcrossTheBlockBoundary) {
  InpSetDelims(delims(8, 20, "\n"));
  struct Case { std::string first; std::string second; std::string chunk; };
  // The minimum and maximum apply to both parts together. In the first case 5 bytes are held, so
  // the search in the second part starts at index 8 - 5 - 1 = 2; the LF at index 4 ends the chunk
  // at 10 bytes. In the second case the LF is at index 1, before that start, and the chunk runs on
  // to 20.
  const Case cases[] = {
      {"ab\ncd", "efgh\nijklmnopqrstuvwxyz", "ab\ncdefgh\n"},      // first LF before the minimum
      {"ab\ncd", "e\nfghijklmnopqrstuvwxyz", "ab\ncde\nfghijklmnopqr"},  // LF in the second part, before the minimum
      {"abcdefghij", "klmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"abcdefghijklmnopqrs", "\ntu", "abcdefghijklmnopqrs\n"},
      {"abcdefghijklmnopqr", "s\ntu", "abcdefghijklmnopqrs\n"},
      {"abc", "", "abc"},
  };
  for (const Case& t : cases) {
    std::string lead(kBlock - t.first.size(), 'x');
    open(lead + t.first + t.second);
    ASSERT_EQ(read_bytes(static_cast<int>(lead.size())), lead);
    EXPECT_EQ(read_chunk(), t.chunk) << t.first << "|" << t.second;
    std::string rest = (t.first + t.second).substr(t.chunk.size());
    // Reading exactly what should be left shows that the continuation moved next past its own
    // bytes and no further.
    EXPECT_EQ(read_bytes(static_cast<int>(rest.size())), rest) << t.first << "|" << t.second;
  }
}

// A chunk whose first part ends the block with a CR, the second block
// beginning with a LF.  Outside counted input a refill skips such a LF as
// the rest of a line end; inside a chunk the CR ended no line, so the chunk
// keeps the LF and reads as it would anywhere else in the file.
TEST_F(Qikcio, AChunkKeepsTheLfOfACrLfPairSplitBetweenBlocks) {
  InpSetDelims(delims(8, 20, "#"));
  struct Case { std::string after; std::vector<std::string> chunks; };
  // In the second case 6 bytes are held before the refill and the # is at index 3 of the new
  // block, giving 10 bytes. In the last case the skipped LF is the whole block, so the refill also
  // declares the end; the continuation has to undo both to deliver the LF.
  const Case cases[] = {
      {"\nbbbbbbbbbbbbbbbbbbbb", {"aaaaa\r\nbbbbbbbbbbbbb", "bbbbbbb"}},
      {"\nbb#bbb", {"aaaaa\r\nbb#", "bbb"}},
      {"\n", {"aaaaa\r\n"}},
  };
  for (int counted : {0, 1}) {
    for (const Case& t : cases) {
      InpCounted = static_cast<std::int16_t>(counted);
      std::string lead(kBlock - 6, 'x');
      open(lead + "aaaaa\r" + t.after);
      ASSERT_EQ(read_bytes(static_cast<int>(lead.size())), lead);
      std::string out = reports_of(messages, [&] { EXPECT_EQ(all_chunks(), t.chunks) << counted << " " << t.after.size(); });
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(Qikcio, AChunkThatStartsABlockSkipsTheLfOfASplitLineEnd) {
  InpSetDelims(delims(8, 20, "#"));
  open(padding(kBlock - 6) + "aaaaa\r\nbbb");
  for (const std::string& line : padding_lines(kBlock - 6)) ASSERT_EQ(read_line(), line);
  EXPECT_EQ(read_line(), "aaaaa");
  // This refill comes before the chunk begins and the CR has already ended a line, so the LF stays
  // skipped. Looking for more than the 3 bytes leads to a second refill, which first clears the
  // note of the skipped LF; left set, it would make the chunk take the LF back.
  EXPECT_EQ(read_chunk(), "bbb");
}

TEST_F(Qikcio, ASecondDelimiterSpecificationReplacesTheFirst) {
  std::string file = "ab;cdef;ghij\nklmnopqrst";
  InpSetDelims(delims(2, 20, ";\n"));
  open(file);
  EXPECT_EQ(all_chunks(), (std::vector<std::string>{"ab;", "cdef;", "ghij\n", "klmnopqrst"}));

  InpSetDelims(delims(3, 10, "\n"));
  EXPECT_FALSE(InpDelims[static_cast<unsigned char>(';')]);
  EXPECT_EQ(InpMinLen, 3);
  EXPECT_EQ(InpMaxLen, 10);
  open(file);
  // With a minimum of 3 and a maximum of 10 the first chunk stops at 10 bytes, since the
  // semicolons no longer count. In the second the LF stands at position 3, just at the minimum.
  EXPECT_EQ(all_chunks(), (std::vector<std::string>{"ab;cdef;gh", "ij\n", "klmnopqrst"}));
}

TEST_F(Qikcio, AMinimumChunkLengthOfZeroBehavesAsOne) {
  std::string file = ";;abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> expected{";", ";", "abcdefghijklmnopqrst", "uvwxyz"};
  for (int min : {0, 1}) {
    InpSetDelims(delims(min, 20, ";"));
    open(file);
    EXPECT_EQ(all_chunks(), expected) << "minimum " << min;
  }
}

TEST_F(Qikcio, AMaximumChunkLengthOfZeroIsAFormatError) {
  // Settings with a maximum of 0 are accepted as they come; the error arises when a chunk is first
  // read.
  InpSetDelims(delims(8, 0, "\n"));
  open("abc\r\ndef\r\n");
  EXPECT_FALSE(InpMalformed);
  std::string out = reports_of(messages, [&] {
    EXPECT_EQ(read_chunk(), "");
    expect_ended();
  });
  EXPECT_EQ(out, " File format error\n\n");
  EXPECT_TRUE(InpMalformed);
  open("abc");
  EXPECT_FALSE(InpMalformed);  // until the next open
}

TEST_F(Qikcio, AMaximumAboveWhatARecordHoldsReadsAs255) {
  for (int max : {256, 300, 32767}) {
    // The fields are set directly, because a delimiter record has one byte per length and cannot
    // carry more than 255. No delimiter is set, so the length alone ends a chunk: 100 bytes from
    // the first block and 155 from the second, then the remaining 145.
    InpMinLen = 1;
    InpMaxLen = static_cast<std::int16_t>(max);
    open(std::string(kBlock - 100, 'a') + std::string(400, 'b'));
    ASSERT_EQ(read_bytes(kBlock - 100), std::string(kBlock - 100, 'a'));
    EXPECT_EQ(read_chunk(), std::string(255, 'b')) << max;
    EXPECT_EQ(read_chunk(), std::string(145, 'b')) << max;
  }
}

TEST_F(Qikcio, ADelimiterSpecificationOfFewerThanTwoBytesIsAFormatError) {
  for (const std::string& spec : {std::string(), std::string("\x05")}) {
    InpSetDelims(delims(4, 12, ";"));
    // The file is opened first because the bad settings must end an input that still has
    // everything unread.
    open("ab;cd;ef");
    std::string out = reports_of(messages, [&] {
      InpSetDelims(pstr(spec));
      expect_ended();
    });
    EXPECT_EQ(out, " File format error\n\n") << spec.size();
    EXPECT_TRUE(InpMalformed);
    EXPECT_EQ(InpMinLen, 4);
    EXPECT_EQ(InpMaxLen, 12);
    EXPECT_TRUE(InpDelims[static_cast<unsigned char>(';')]);
  }
}

TEST_F(Qikcio, PstrDeleteMovesTheByteAfterTheRecordAlong) {
  struct Case { std::string before; int position; int count; std::string after; };
  // A count past the end is cut: from position 3 of 5, a count of 10 removes 3 bytes. Positions 0
  // and 6 lie outside the record and change nothing.
  const Case cases[] = {
      {"xVabc", 1, 1, "Vabc"}, {"xB", 1, 2, ""},     {"abcde", 3, 10, "ab"}, {"abcde", 5, 1, "abcd"},
      {"abcde", 2, 2, "ade"},  {"abcde", 0, 1, "abcde"}, {"abcde", 6, 1, "abcde"}, {"abcde", 2, 0, "abcde"},
  };
  for (const Case& t : cases) {
    PStr rec = pstr(t.before);
    rec.s[rec.s[0] + 1] = '\0';
    pstr_delete(&rec, t.position, t.count);
    EXPECT_EQ(text(rec), t.after) << t.before << " " << t.position << " " << t.count;
    EXPECT_EQ(rec.s[rec.s[0] + 1], '\0');
  }
  PStr full = pstr(std::string(255, 'f'));
  // This is the fullest case: the NUL sits in the last byte of the struct and must move down to
  // s[255].
  full.s[256] = '\0';
  pstr_delete(&full, 1, 1);
  EXPECT_EQ(text(full), std::string(254, 'f'));
  EXPECT_EQ(full.s[255], '\0');
}

TEST(FindLineEnd, FindsTheFirstCrWithinTheCountAndOneBytePast) {
  struct Case { std::string bytes; int count; int length; int advance; };
  // Each buffer reaches as far as the search may look, which is the byte at the count and, after a
  // CR, one more. A count of 300 or -1 searches up to index 255: a CR there is found with length
  // 255 and advance 257, while one at 256 is not seen.
  const Case cases[] = {
      {"abc\rdef ", 7, 3, 4},
      {"abc\r\ndef ", 8, 3, 5},
      {"abc\n\rdef ", 8, 4, 5},
      {"\r\n ", 2, 0, 2},
      {"abc ", 3, 3, 3},
      {"abc\r ", 3, 3, 4},    // the byte just past the count is searched too
      {"abc\r\n ", 3, 3, 5},
      {"abcd\r", 3, 3, 3},
      {" ", 0, 0, 0},
      {"\r ", 0, 0, 1},
      {std::string(300, 'a'), 300, 255, 255},
      {std::string(300, 'a'), -1, 255, 255},
      {std::string(255, 'a') + "\r\n" + std::string(10, 'a'), 300, 255, 257},
      {std::string(256, 'a') + "\r\n", 258, 255, 255},
      {std::string(255, 'a') + " ", 255, 255, 255},
  };
  for (const Case& t : cases) {
    // No case expects -7, so an output that was not written shows up.
    std::int16_t length = -7, advance = -7;
    find_line_end(reinterpret_cast<const unsigned char*>(t.bytes.data()), static_cast<std::int16_t>(t.count), &length,
                  &advance);
    EXPECT_EQ(length, t.length) << t.bytes.substr(0, 10) << " " << t.count;
    EXPECT_EQ(advance, t.advance) << t.bytes.substr(0, 10) << " " << t.count;
  }
}

TEST(CutAtEofMark, ShortensTheCountToTheFirstCtrlZ) {
  struct Case { std::string bytes; int count; int cut; };
  // Unlike the line-end search, this one stops before the byte at the count, so in the fourth case
  // the mark is not seen. Counts of 0 and below stay as they are.
  const Case cases[] = {
      {"abc", 3, 3}, {"a\x1a" "b\x1a", 4, 1}, {"\x1a" "bc", 3, 0}, {"abc\x1a", 3, 3}, {"\x1a", 0, 0}, {"\x1a", -2, -2},
  };
  for (const Case& t : cases) {
    std::int16_t count = static_cast<std::int16_t>(t.count);
    cut_at_eof_mark(reinterpret_cast<const unsigned char*>(t.bytes.data()), &count);
    EXPECT_EQ(count, t.cut) << t.bytes << " " << t.count;
  }
}

// Random files.  The first two tests compare what the line and byte readers
// deliver with the same text worked out whole instead of block by block; the
// third drives every reader in random order and checks that nothing is read
// or written outside the buffers and that the program goes on.

std::string random_file(std::mt19937& rng) {
  auto percent = [&] { return std::uniform_int_distribution<int>(0, 99)(rng); };
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  // Two of the four size ranges lie within 300 bytes of one or two full blocks, where refills and
  // the end of the file meet.
  int size = 0;
  switch (between(0, 3)) {
    case 0: size = between(0, 600); break;
    case 1: size = between(kBlock - 300, kBlock + 300); break;
    case 2: size = between(2 * kBlock - 300, 2 * kBlock + 300); break;
    default: size = between(0, 3 * kBlock); break;
  }
  // With 200 per mille lines average about 5 bytes; with 3 per mille many exceed 255 and come in
  // several records.
  const int cr_per_mille[] = {200, 30, 3};
  int cr = cr_per_mille[between(0, 2)];
  bool ctrl_z = percent() < 20;
  std::string file(static_cast<size_t>(size), 'a');
  for (char& c : file) {
    // One draw picks the kind of byte. With cr at 30, values 0 to 29 give a CR, 30 to 69 a LF,
    // those up to 899 a letter and the rest any byte value. A Ctrl-Z drawn there is drawn again
    // unless this file may contain one.
    int r = between(0, 999);
    if (r < cr)
      c = CR;
    else if (r < cr + 40)
      c = '\n';
    else if (ctrl_z && r == 999 && between(0, 9) == 0)
      c = CTRL_Z;
    else if (r < 900)
      c = static_cast<char>('a' + r % 26);
    else
      do c = static_cast<char>(between(0, 255)); while (c == CTRL_Z && !ctrl_z);
  }
  for (int boundary : {kBlock, 2 * kBlock})
    if (size > boundary && percent() < 40) file.replace(static_cast<size_t>(boundary - 1), 2, "\r\n");
  return file;
}

// The text the readers see: outside counted input it ends at the first Ctrl-Z.
std::string visible_text(const std::string& file, bool counted) {
  // Without a Ctrl-Z the search gives npos, and the substring is then the whole file.
  return counted ? file : file.substr(0, file.find(CTRL_Z));
}

std::vector<std::string> expected_lines(const std::string& file, bool counted) {
  std::string t = visible_text(file, counted);
  std::vector<std::string> records;
  size_t at = 0;
  while (at < t.size()) {
    size_t cr = t.find(CR, at);
    bool ended = cr != std::string::npos;
    size_t length = (ended ? cr : t.size()) - at;
    size_t i = 0;
    // An exact multiple of 255 leaves nothing over. A line ended by a CR then still adds an empty
    // record, while an unended last line does not.
    for (; length - i >= 255; i += 255) records.push_back(t.substr(at + i, 255));
    if (i < length || ended) records.push_back(t.substr(at + i, length - i));
    if (!ended) break;
    at = cr + 1;
    // A LF right after the CR belongs to the line end, except in counted
    // input after a CR that ends a block.
    if (at < t.size() && t[at] == '\n' && !(counted && cr % kBlock == kBlock - 1)) ++at;
  }
  return records;
}

// Outside counted input the LF of a CR LF pair split between blocks is
// skipped.
std::string expected_bytes(const std::string& file, bool counted) {
  // The text is already cut at the mark here, and the offsets are still those of the file, so a
  // multiple of the block size marks the first byte of a block.
  std::string t = visible_text(file, counted);
  if (counted) return t;
  std::string out;
  for (size_t i = 0; i < t.size(); ++i)
    if (!(i > 0 && i % kBlock == 0 && t[i - 1] == CR && t[i] == '\n')) out += t[i];
  return out;
}

TEST_F(Qikcio, RandomFilesReadAsLinesGiveTheLinesOfTheWholeText) {
  std::mt19937 rng(4711);
  std::string out = reports_of(messages, [&] {
    // The seed is fixed, so a failing file number names the same file again with the same standard
    // library. Odd numbers are read as counted input, even ones as text.
    for (int n = 0; n < 300; ++n) {
      std::string file = random_file(rng);
      InpCounted = static_cast<std::int16_t>(n % 2);
      open(file);
      ASSERT_EQ(all_lines(), expected_lines(file, InpCounted)) << "file " << n;
    }
  });
  EXPECT_EQ(out, "");
}

TEST_F(Qikcio, RandomFilesReadAsRunsOfBytesGiveTheWholeText) {
  std::mt19937 rng(1913);
  for (int n = 0; n < 300; ++n) {
    std::string file = random_file(rng);
    InpCounted = static_cast<std::int16_t>(n % 2);
    std::string expected = expected_bytes(file, InpCounted);
    open(file);
    size_t at = 0;
    int short_runs = 0;
    std::string out = reports_of(messages, [&] {
      for (int reads = 0; reads < 100000 && !InpEOF; ++reads) {
        int count = std::uniform_int_distribution<int>(-2, 300)(rng);
        std::string got = read_bytes(count);
        // The expected run is what was asked for or what is left, whichever is less; negative
        // counts ask for nothing.
        size_t want = std::min(expected.size() - at, static_cast<size_t>(std::max(count, 0)));
        ASSERT_EQ(got, expected.substr(at, want)) << "file " << n << " at " << at;
        // Only a run that got some bytes but not all prints the message. It also ends the input,
        // so there can be at most one in a file.
        if (!got.empty() && got.size() < static_cast<size_t>(count)) ++short_runs;
        at += got.size();
      }
    });
    EXPECT_EQ(at, expected.size()) << "file " << n;
    EXPECT_LE(short_runs, 1);
    EXPECT_EQ(out, short_runs ? " File format error\n\n" : "") << "file " << n;
  }
}

PStr random_delims(std::mt19937& rng) {
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  if (between(0, 19) == 0) return pstr(std::string(static_cast<size_t>(between(0, 1)), '\x05'));
  // The minimum can exceed the maximum; the search range is then empty and the chunk simply takes
  // the maximum length. A maximum of 0 can also come up and leads to the format error.
  std::string spec{static_cast<char>(between(0, 30)), static_cast<char>(between(0, 9) == 0 ? between(0, 255) : between(1, 40))};
  for (int i = between(0, 4); i > 0; --i) {
    const char some[] = {'\n', CR, ';', CTRL_Z, static_cast<char>(between(0, 255))};
    spec += some[between(0, 4)];
  }
  return pstr(spec);
}

TEST_F(Qikcio, RandomFilesThroughEveryReaderStayInsideTheBuffers) {
  std::mt19937 rng(2024);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  for (int n = 0; n < 300; ++n) {
    std::string file = random_file(rng);
    InpCounted = static_cast<std::int16_t>(between(0, 1));
    open(file);
    size_t delivered = 0;
    bool ended = false;
    std::string out = reports_of(messages, [&] {
      InpSetDelims(random_delims(rng));
      // The settings just installed may have been too short, in which case the input has ended
      // before the first step.
      ended = InpEOF;
      for (int step = 0; step < 400; ++step) {
        size_t got = 0;
        int op = between(0, 99);
        if (op < 25) {
          got = read_line().size();
        } else if (op < 45) {
          got = read_counted().size();
        } else if (op < 70) {
          got = read_chunk().size();
        } else if (op < 90) {
          // A run draws on the current block and the next one only, so a count above 18432 is
          // bound to be cut short and to end the input.
          got = read_bytes(between(0, 9) == 0 ? between(-5, 20000) : between(0, 400)).size();
        } else if (op < 95) {
          InpSetDelims(random_delims(rng));
        } else if (op < 97) {
          InpCounted = static_cast<std::int16_t>(between(0, 1));
        } else if (op < 98) {
          // Bypassing InpSetDelims gives values that one byte cannot hold, negative ones and those
          // above 255, which the reader has to bound itself.
          InpMaxLen = static_cast<std::int16_t>(between(-3, 600));
          InpMinLen = static_cast<std::int16_t>(between(-3, 600));
        } else {
          // A refill out of turn drops whatever was still unread, which is why the total below is
          // only an upper bound.
          InpFill();
        }
        ASSERT_GE(InpBuf.next, 0);
        ASSERT_GE(InpBuf.size, 0);
        ASSERT_LE(InpBuf.size, kBlock);
        if (InpEOF) {
          ASSERT_GE(InpBuf.next, InpBuf.size);
        }
        // `ended` still holds the state before this step. A counted record cut short delivers
        // bytes in the very step that sets InpEOF, so only the steps after it must deliver
        // nothing.
        if (ended) {
          ASSERT_EQ(got, 0u) << "file " << n << " step " << step;
          ASSERT_TRUE(InpEOF);
        }
        ended = ended || InpEOF;
        delivered += got;
      }
    });
    EXPECT_LE(delivered, file.size()) << "file " << n;
    // Each message ends in two line feeds, which separates them. A read error is not among the
    // accepted texts.
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find("\n\n", at);
      ASSERT_NE(end, std::string::npos) << out;
      std::string message = out.substr(at, end - at);
      EXPECT_TRUE(message == " File format error" || message == "File format error") << message;
      at = end + 2;
    }
  }
}

// Checks that only a module called out of order can fail: the program
// ends, with its messages on standard error.
class QikcioDeathTest : public Qikcio {
 protected:
  // The exit checks compare what the child process writes to standard error, so the messages must
  // go there and not into the recorder.
  void SetUp() override { said.to = &standard; }
  dos::StandardMessages standard;
};

TEST_F(QikcioDeathTest, ContinuingAChunkOutsideItsStateEndsTheProgram) {
  open("abcdef");
  InpFill();
  PStr rec = pstr("abc");
  // After the refill 6 bytes are unread, which breaks the first half of the condition. The
  // statement runs in a child process, so this one goes on with its buffer unchanged.
  EXPECT_EXIT(InpContinueDelimited(&rec), testing::ExitedWithCode(3),
              "^Assertion failed: \\(InpBuf\\.next == InpBuf\\.size\\) && \\(copylen > 0\\), file qikcio, line 271\n"
              "Abnormal program termination\r\n$");
  // Now the buffer is used up as required, and the empty record breaks the second half instead.
  InpBuf.next = InpBuf.size;
  rec = pstr("");
  EXPECT_EXIT(InpContinueDelimited(&rec), testing::ExitedWithCode(3), "line 271\n");
}

TEST_F(QikcioDeathTest, ReadingAChunkWithTheEndFlagForcedEndsTheProgram) {
  open("abcdef");
  InpFill();
  // At a regular end nothing is unread, so the reader refills and returns an empty record before
  // it gets to this check. Forcing the flag with 6 bytes unread skips the refill.
  InpEOF = 1;
  EXPECT_EXIT(read_chunk(), testing::ExitedWithCode(3),
              "^Assertion failed: ! InpEOF, file qikcio, line 318\nAbnormal program termination\r\n$");
}

}  // namespace
