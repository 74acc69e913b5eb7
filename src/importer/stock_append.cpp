/*
 * Works on the last bytes of a stock file. RepairTornRecord settles a partial record at the end,
 * and AppendRecords ends an open last line and writes new records behind it. Both take the size
 * first, since it is the offset they write at and the length they cut back to, and both commit a
 * change before reporting success.
 */
#include "importer/stock_append.h"

#include <cstdint>
#include <string>

#include "shared/stock_record.h"

namespace veldc::importer {
namespace {

// What the file's last line lacks of a CR LF: nothing, the LF, or both.
int MissingLineEnd(platform::File& stock, int64_t size, std::string_view* missing) {
  *missing = {};
  if (size == 0) return 0;
  int rc = stock.Seek(size - 1);
  if (rc != 0) return rc;
  char last = 0;
  size_t got = 0;
  rc = stock.Read(&last, 1, &got);
  if (rc != 0) return rc;
  if (last == '\r')
    *missing = "\n";
  else if (last != '\n')
    *missing = "\r\n";
  return 0;
}

}  // namespace

int RepairTornRecord(platform::File& stock) {
  int64_t size = 0;
  int rc = stock.SeekToEnd(&size);
  if (rc != 0 || size == 0) return rc;
  // A record is 9 bytes: look at no more than that before the end.
  const int64_t from = size > 9 ? size - 9 : 0;
  char tail[9];
  size_t got = 0;
  rc = stock.Seek(from);
  if (rc == 0) rc = stock.Read(tail, static_cast<size_t>(size - from), &got);
  if (rc != 0) return rc;
  std::string_view bytes(tail, got);
  // With two records and "12" the size is 20 and the read starts at 11; the last line feed is at
  // index 6, which leaves "12" to judge.
  size_t lf = bytes.rfind('\n');
  if (lf == std::string_view::npos && from > 0) return 0;  // a long last line: not ours
  std::string_view last = lf == std::string_view::npos ? bytes : bytes.substr(lf + 1);
  if (last.empty()) return 0;
  std::string_view digits = last;
  if (digits.back() == '\r') digits.remove_suffix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  // "123" is cut off, but "123\r" stays: in a record the CR comes after 7 digits, so this is no
  // torn one.
  if (digits.size() < shared::kChitIdLength && digits.size() == last.size()) {
    rc = stock.Truncate(size - static_cast<int64_t>(last.size()));
    return rc == 0 ? stock.Commit() : rc;
  }
  if (digits.size() != shared::kChitIdLength) return 0;
  std::string_view end = last.size() == digits.size() ? "\r\n" : "\n";
  rc = stock.Seek(size);
  if (rc == 0) rc = stock.Write(end.data(), end.size());
  if (rc == 0) rc = stock.Commit();
  if (rc != 0) stock.Truncate(size);
  return rc;
}

int AppendRecords(platform::File& stock, std::string_view records) {
  if (records.empty()) return 0;
  int64_t size = 0;
  int rc = stock.SeekToEnd(&size);
  if (rc != 0) return rc;
  std::string_view missing;
  rc = MissingLineEnd(stock, size, &missing);
  if (rc != 0) return rc;
  std::string bytes;
  // Line end and records share one buffer and one write, so the cut after a failure takes back
  // both.
  bytes.reserve(missing.size() + records.size());
  bytes.append(missing);
  bytes.append(records);
  rc = stock.Seek(size);
  if (rc == 0) rc = stock.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = stock.Commit();
  if (rc != 0) stock.Truncate(size);
  return rc;
}

}  // namespace veldc::importer
