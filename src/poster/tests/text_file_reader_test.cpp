/*
 * Feeds byte strings through real files to TextFileReader and compares the lines that come out.
 * The cases cover each kind of line end, the 255-character limit, and line ends or file ends that
 * fall on the edge of the reader's buffer. The edge cases are computed from kBufferSize or assert
 * where they fall, so a changed buffer size cannot quietly turn them into ordinary reads.
 */
#include "poster/text_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

// Writes the bytes to a file and collects every line until the reader has no more.
std::vector<std::string> Lines(const std::string& bytes) {
  TempDir dir;
  testing::WriteFile(dir / "MSG.TXT", bytes);
  TextFileReader reader;
  EXPECT_TRUE(reader.Open(dir / "MSG.TXT"));
  std::vector<std::string> lines;
  for (;;) {
    std::string line = reader.ReadLine();
    // This must be asked after ReadLine, which sets the flag for the line it just returned. The
    // text cannot tell the end, because an empty line is also "".
    if (!reader.LineAvailable()) break;
    lines.push_back(line);
  }
  return lines;
}

using L = std::vector<std::string>;

// A full piece stops at 255 characters without looking at what follows. With 255 letters and CR
// LF, the next call therefore meets the CR at once and returns an empty line, and the LF is then
// skipped as part of it.
TEST(TextFileReaderTest, SplitsLinesAtEveryKindOfLineEnd) {
  const std::string s255(255, 'a');
  const std::string s300 = std::string(255, 'b') + std::string(45, 'c');
  struct Case {
    std::string bytes;
    L lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"last without return", {"last without return"}},
      {"a\r\r\nb", {"a", "", "b"}},  // the empty line counts
      {"x\ny\rz\r\n", {"x", "y", "z"}},
      // A Linux editor's file: a setting line ends at its line end.
      {"%SSubject_line\nfirst line\n\nthird\n", {"%SSubject_line", "first line", "", "third"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends, CR LF one
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {std::string("a\x1A"
                   "b\r",
                   4),
       {"ab"}},                                              // and ^Z
      {std::string("n\0l\r", 4), {std::string("n\0l", 3)}},  // a NUL is a character
      {"\n\nlead\r", {"", "", "lead"}},
      {s300 + "\r", {std::string(255, 'b'), std::string(45, 'c')}},
      {s255 + "\r\n", {s255, ""}},  // its return ends an empty piece
      {s255 + "\n", {s255, ""}},
      {s300 + "\n", {std::string(255, 'b'), std::string(45, 'c')}},
      {s255, {s255}},
      {"\r", {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Lines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST(TextFileReaderTest, LinesCrossTheReadBufferIntact) {
  // Lines of many lengths, so that line ends fall on the buffer's edges.
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    std::string bytes;
    L expected;
    for (int i = 0; i < 300; ++i) {
      std::string line =
          "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 17), '.');
      bytes += line + end;
      expected.push_back(line);
    }
    // Guards the test itself: the text must span more than three buffers for the edges to be
    // crossed.
    ASSERT_GT(bytes.size(), 3 * TextFileReader::kBufferSize);
    EXPECT_EQ(Lines(bytes), expected) << ::testing::PrintToString(end);
  }
}

TEST(TextFileReaderTest, ACrLfSplitByTheBufferEdgeIsOneLineEnd) {
  std::string bytes;
  L expected;
  for (int i = 0; i < 5; ++i) {
    bytes += std::string(200, 'a') + "\r\n";
    expected.push_back(std::string(200, 'a'));
  }
  // Five lines of 202 bytes make 1010, and 13 letters bring that to 1023. The CR is then the last
  // byte of the first 1024, so the reader refills between CR and LF and must still remember the
  // CR.
  bytes += std::string(13, 'b') + "\r\nc";
  expected.insert(expected.end(), {std::string(13, 'b'), "c"});
  ASSERT_EQ(bytes.find("b\r\n") + 2, TextFileReader::kBufferSize);  // the LF opens a buffer
  EXPECT_EQ(Lines(bytes), expected);
}

// A file of exactly one buffer fills the first read completely, so the reader learns of the end
// only from a second read that gives nothing.
TEST(TextFileReaderTest, AFileEndingAtABufferEdgeIsReadToItsLastByte) {
  const size_t kBuffer = TextFileReader::kBufferSize;
  for (size_t size : {kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer, 2 * kBuffer + 7}) {
    // Lines of 99 letters and a return, the last one cut short by the size.
    std::string bytes;
    while (bytes.size() < size)
      bytes += bytes.size() % 100 == 99 ? '\r' : static_cast<char>('a' + (bytes.size() / 100) % 26);
    L expected;
    // Steps over 99 letters and their return. For 1023 bytes the last piece starts at 1000 and has
    // 23 letters.
    for (size_t at = 0; at < size; at += 100)
      expected.push_back(bytes.substr(at, std::min<size_t>(99, size - at)));
    EXPECT_EQ(Lines(bytes), expected) << size;
  }
}

TEST(TextFileReaderTest, OpenFailsForAMissingFile) {
  TempDir dir;
  TextFileReader reader;
  EXPECT_FALSE(reader.Open(dir / "NONE.TXT"));
  EXPECT_FALSE(reader.LineAvailable());
  // Reading from a reader that is not open is allowed and yields an empty text.
  EXPECT_EQ(reader.ReadLine(), "");
}

TEST(TextFileReaderTest, AnEmptyFileHasNoLineAvailable) {
  TempDir dir;
  testing::WriteFile(dir / "E.TXT", "");
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(dir / "E.TXT"));
  // Right after Open the flag tells whether the file held any bytes, before a line has been read.
  EXPECT_FALSE(reader.LineAvailable());
}

}  // namespace
}  // namespace veldc::poster
