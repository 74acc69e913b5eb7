#include "importer/stock_append.h"

#include <cstdint>
#include <string>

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

int AppendRecords(platform::File& stock, std::string_view records) {
  if (records.empty()) return 0;
  int64_t size = 0;
  int rc = stock.SeekToEnd(&size);
  if (rc != 0) return rc;
  std::string_view missing;
  rc = MissingLineEnd(stock, size, &missing);
  if (rc != 0) return rc;
  std::string bytes;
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
