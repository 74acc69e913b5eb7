/*
 * Turns lists of records into the bytes of the door's files and back, so that tests can prepare
 * and inspect them without the door's own lookup code. The writers join the encoded images with no
 * header or separator and write the file in one go; ReadAccounts cuts it up again by record size.
 */
#include "door_files.h"

#include "test_support.h"

namespace veldc::door::testing {

using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

void WriteOptions(const std::string& path, const std::vector<shared::AccessOption>& options) {
  std::string bytes;
  for (const shared::AccessOption& o : options) {
    auto image = o.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  WriteFile(path, bytes);
}

void WriteAccounts(const std::string& path, const std::vector<shared::AccountRecord>& accounts) {
  std::string bytes;
  for (const shared::AccountRecord& a : accounts) {
    auto image = a.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  WriteFile(path, bytes);
}

std::vector<shared::AccountRecord> ReadAccounts(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::vector<shared::AccountRecord> out;
  // Takes whole records only: a shorter tail is left out, and an empty file gives an empty list.
  for (size_t at = 0; at + shared::AccountRecord::kSize <= bytes.size();
       at += shared::AccountRecord::kSize) {
    out.push_back(shared::AccountRecord::Decode(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + at, shared::AccountRecord::kSize)));
  }
  return out;
}

std::string StockLines(const std::vector<std::string>& ids) {
  std::string out;
  // The last line gets its CR LF too, since a stock line without a line end never matches an ID.
  for (const std::string& id : ids) out += id + "\r\n";
  return out;
}

shared::AccessOption Option(const std::string& description, int32_t cost) {
  shared::AccessOption o;
  o.Description = description;
  o.Cost = cost;
  return o;
}

// Fields not set here, the delete mark among them, keep the record's defaults.
shared::AccountRecord AccountNamed(const std::string& name, int32_t balance, int32_t total) {
  shared::AccountRecord a;
  a.name = name;
  a.balance = balance;
  a.total = total;
  return a;
}

}  // namespace veldc::door::testing
