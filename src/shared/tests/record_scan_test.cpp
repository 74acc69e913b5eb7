/*
 * Compares ScanRecords with a plain line splitter over small files. Expected works out from the
 * whole string what a scan has to report, Scanned collects what the callbacks receive from the
 * real file, and both lists must agree in order, kind, text and offset.
 */
#include "shared/record_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace veldc::shared {
namespace {

using veldc::testing::TempDir;
using veldc::testing::WriteFile;

struct Seen {
  bool record;
  std::string text;  // a record's 7 characters, or the whole line
  int64_t offset;
  bool operator==(const Seen&) const = default;
};

// What a reader splitting at every line feed sees: a line of exactly 7 characters
// before CR LF or LF is a record, anything else a line.
std::vector<Seen> Expected(const std::string& bytes, bool wholeLines) {
  std::vector<Seen> out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t lf = bytes.find('\n', at);
    size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    std::string line = bytes.substr(at, end - at);
    // The sizes include the line end: 7 + 1 for LF, 7 + 2 for CR LF. "12345678\n" is 9 bytes too,
    // but its eighth character is no CR, so it is a line.
    bool record = lf != std::string::npos &&
                  (line.size() == 8 || (line.size() == 9 && line[7] == '\r'));
    if (record)
      out.push_back({true, line.substr(0, 7), static_cast<int64_t>(at)});
    else if (wholeLines || line.size() <= 9)
      out.push_back({false, line, static_cast<int64_t>(at)});
    // A long line that was not reported still moves the position, so later offsets stay true.
    at = end;
  }
  return out;
}

std::vector<Seen> Scanned(const std::string& path, bool wholeLines, size_t block) {
  platform::File f;
  EXPECT_EQ(f.Open(path, {platform::Access::kRead}), 0);
  std::vector<Seen> out;
  auto onRecord = [&](const char* seven, int64_t offset) {
    // `seven` points into the scan's buffer and has no NUL, so the text is copied by length before
    // the callback returns.
    out.push_back({true, std::string(seven, 7), offset});
    return true;
  };
  auto onLine = [&](std::string_view line, int64_t offset) {
    out.push_back({false, std::string(line), offset});
    return true;
  };
  // wholeLines is a template argument, so the runtime flag has to choose between two
  // instantiations.
  int rc = wholeLines ? ScanRecords<true>(f, onRecord, onLine, block)
                      : ScanRecords<false>(f, onRecord, onLine, block);
  EXPECT_EQ(rc, 0);
  return out;
}

TEST(ScanRecordsTest, SeesTheLinesAPlainLineSplitterSees) {
  const std::string long50(50, 'x');
  const std::string cases[] = {
      "",
      "1234567\r\n2345678\r\n",
      "1234567\n2345678\n",
      "1234567",                // a last line without a line end is no record
      "1234567\r",
      "12\n4567\n1234567\r\n",  // a line feed inside the first seven bytes
      "12\n4567\r\n",
      "\n1234567\n\n",
      "123456\r\n12345678\r\n1234567\r\r\n",
      " *USED*\r\n1234567\r\n",
      long50 + "\r\n1234567\r\n" + long50,
      "1234567\r\n" + long50 + "1234567\r\n2345678\n",
  };
  for (const std::string& bytes : cases) {
    TempDir dir;
    WriteFile(dir / "F", bytes);
    // Small blocks make lines straddle reads. From a block of 1 the buffer doubles through 2, 4
    // and 8 to 16 before a 9-byte record fits; a block of 9 holds exactly one.
    for (size_t block : {size_t{1}, size_t{4}, size_t{9}, size_t{16}, size_t{1 << 20}}) {
      for (bool whole : {false, true}) {
        EXPECT_EQ(Scanned(dir / "F", whole, block), Expected(bytes, whole))
            << "bytes " << ::testing::PrintToString(bytes) << " block " << block << " whole "
            << whole;
      }
    }
  }
}

TEST(ScanRecordsTest, StopsWhenACallbackSaysSo) {
  TempDir dir;
  WriteFile(dir / "F", "1111111\r\n2222222\r\n3333333\r\n");
  platform::File f;
  ASSERT_EQ(f.Open(dir / "F", {platform::Access::kRead}), 0);
  int records = 0;
  EXPECT_EQ(ScanRecords<false>(
                f, [&](const char*, int64_t) { return ++records < 2; },
                [](std::string_view, int64_t) { return true; }),
            0);
  EXPECT_EQ(records, 2);
}

}  // namespace
}  // namespace veldc::shared
