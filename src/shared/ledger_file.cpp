#include "shared/ledger_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "shared/caller_name.h"

namespace veldc::shared {
namespace {

using platform::File;

constexpr platform::OpenMode kAppendMode{platform::Access::kReadWrite, platform::Share::kDenyWrite,
                                         platform::Create::kIfMissing, false};
constexpr platform::OpenMode kReadMode{platform::Access::kRead, platform::Share::kDenyWrite,
                                       platform::Create::kNo, false};

std::string Problem(std::string_view path, const char* what, int code) {
  return std::string(path) + " cannot be " + what + " (" + platform::DosErrorText(code) + ")";
}

int ReadAll(File& file, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int rc = file.Seek(0);
  uint8_t buffer[16384];
  while (rc == 0) {
    size_t got = 0;
    rc = file.Read(buffer, sizeof buffer, &got);
    if (rc != 0 || got == 0) break;
    bytes->insert(bytes->end(), buffer, buffer + got);
  }
  return rc;
}

// The header bytes we write are a prefix of any header we would accept.
bool IsHeaderPrefix(const std::vector<uint8_t>& bytes) {
  std::array<uint8_t, LedgerHeader::kSize> ours = LedgerHeader{}.Encode();
  return bytes.size() <= ours.size() && std::equal(bytes.begin(), bytes.end(), ours.begin());
}

}  // namespace

LedgerOpener PlainLedgerOpener() {
  return [](std::string_view path, platform::OpenMode mode, File* file) {
    return file->Open(path, mode);
  };
}

bool AppendLedgerEntries(const LedgerOpener& open, std::string_view path,
                         const std::vector<LedgerEntry>& entries, std::string* error) {
  if (entries.empty()) return true;
  File file;
  if (int rc = open(path, kAppendMode, &file); rc != 0) {
    *error = Problem(path, "opened", rc);
    return false;
  }
  std::vector<uint8_t> head;
  int64_t size = 0;
  int rc = file.Size(&size);
  if (rc == 0) {
    head.resize(static_cast<size_t>(std::min<int64_t>(size, LedgerHeader::kSize)));
    size_t got = 0;
    rc = file.Seek(0);
    if (rc == 0 && !head.empty()) rc = file.Read(head.data(), head.size(), &got);
    if (rc == 0 && got != head.size()) rc = 30;
  }
  if (rc != 0) {
    *error = Problem(path, "read", rc);
    return false;
  }

  std::vector<uint8_t> bytes;
  int64_t start = size;  // where the write begins
  if (size < static_cast<int64_t>(LedgerHeader::kSize)) {
    // New, or a header cut short when the file was made: written again whole.
    if (!IsHeaderPrefix(head)) {
      *error = std::string(path) + " is not a ledger; nothing was added";
      return false;
    }
    std::array<uint8_t, LedgerHeader::kSize> header = LedgerHeader{}.Encode();
    bytes.assign(header.begin(), header.end());
    start = 0;
  } else {
    LedgerHeader header;
    if (!LedgerHeader::Decode(head, &header)) {
      *error = std::string(path) + " is not a ledger; nothing was added";
      return false;
    }
    if (header.headerSize != LedgerHeader::kSize || header.entrySize != LedgerEntry::kSize) {
      *error = std::string(path) + " is a ledger of version " + std::to_string(header.version) +
               ", which this program cannot add to";
      return false;
    }
    int64_t torn = (size - static_cast<int64_t>(LedgerHeader::kSize)) %
                   static_cast<int64_t>(LedgerEntry::kSize);
    if (torn != 0) bytes.assign(LedgerEntry::kSize - static_cast<size_t>(torn), 0);
  }
  for (const LedgerEntry& e : entries) {
    std::array<uint8_t, LedgerEntry::kSize> image = e.Encode();
    bytes.insert(bytes.end(), image.begin(), image.end());
  }
  rc = file.Seek(start);
  if (rc == 0) rc = file.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = file.Commit();
  if (rc != 0) {
    file.Truncate(size);
    *error = Problem(path, "written", rc);
    return false;
  }
  return true;
}

bool ReadLedger(const LedgerOpener& open, std::string_view path, LedgerContents* contents,
                std::string* error) {
  *contents = LedgerContents{};
  File file;
  int rc = open(path, kReadMode, &file);
  if (rc == 2) return true;
  if (rc != 0) {
    *error = Problem(path, "opened", rc);
    return false;
  }
  contents->exists = true;
  std::vector<uint8_t> bytes;
  if ((rc = ReadAll(file, &bytes)) != 0) {
    *error = Problem(path, "read", rc);
    return false;
  }
  if (bytes.empty()) return true;
  LedgerHeader header;
  if (!LedgerHeader::Decode(bytes, &header)) {
    contents->problems.push_back(
        {0, IsHeaderPrefix(bytes) ? "the header is cut short" : "the file is not a ledger"});
    return true;
  }
  contents->version = header.version;
  const size_t entrySize = header.entrySize;
  if (header.headerSize < LedgerHeader::kSize || entrySize < LedgerEntry::kSize) {
    contents->problems.push_back({0, "the header gives sizes that no ledger has"});
    return true;
  }
  size_t at = header.headerSize;
  int64_t number = 0;
  while (at < bytes.size()) {
    ++number;
    size_t left = bytes.size() - at;
    if (left < entrySize) {
      char what[96];
      std::snprintf(what, sizeof what, "cut short: %zu of %zu bytes", left, entrySize);
      contents->problems.push_back({number, what});
      break;
    }
    LedgerEntry e;
    switch (LedgerEntry::Decode(std::span<const uint8_t>(bytes.data() + at, entrySize), &e)) {
      case LedgerEntry::DecodeResult::kOk:
        contents->entries.push_back({number, std::move(e)});
        break;
      case LedgerEntry::DecodeResult::kBadCheck:
        contents->problems.push_back({number, "damaged: its check sum does not match"});
        break;
      case LedgerEntry::DecodeResult::kBadKind:
        contents->problems.push_back({number, "damaged: unknown kind of entry"});
        break;
    }
    at += entrySize;
  }
  contents->entryCount = number;
  return true;
}

std::vector<NumberedLedgerEntry> LedgerEntriesOf(const LedgerContents& contents,
                                                 std::string_view callerName) {
  std::vector<NumberedLedgerEntry> out;
  for (const NumberedLedgerEntry& n : contents.entries)
    if (IsStoredFormOf(n.entry.callerName, CallerName(callerName))) out.push_back(n);
  return out;
}

LedgerEntry StampedLedgerEntry(LedgerKind kind, std::string_view callerName, uint16_t node) {
  platform::LocalTime now = platform::Now();
  LedgerEntry e;
  e.kind = kind;
  e.node = node;
  e.year = now.year;
  e.month = now.month;
  e.day = now.day;
  e.hour = now.hour;
  e.minute = now.minute;
  e.second = now.second;
  e.callerName = std::string(callerName);
  return e;
}

LedgerEntry SysopLedgerEntry(LedgerKind kind, std::string_view callerName, int32_t balanceBefore,
                             int32_t balanceAfter, int32_t totalAfter) {
  LedgerEntry e = StampedLedgerEntry(kind, callerName, 0);
  e.amount = static_cast<int32_t>(int64_t{balanceAfter} - balanceBefore);
  e.balanceAfter = balanceAfter;
  e.totalAfter = totalAfter;
  e.reference = "by the sysop";
  return e;
}

bool AppendSysopLedgerEntry(const LedgerOpener& open, std::string_view path, LedgerKind kind,
                            std::string_view callerName, int32_t balanceBefore,
                            int32_t balanceAfter, int32_t totalAfter, std::string* error) {
  if (kind == LedgerKind::kAccountRemoved) balanceAfter = totalAfter = 0;
  return AppendLedgerEntries(
      open, path, {SysopLedgerEntry(kind, callerName, balanceBefore, balanceAfter, totalAfter)},
      error);
}

bool ReadCallerLedger(const LedgerOpener& open, std::string_view path, std::string_view callerName,
                      std::vector<NumberedLedgerEntry>* entries,
                      std::vector<LedgerProblem>* problems, std::string* error) {
  LedgerContents contents;
  if (!ReadLedger(open, path, &contents, error)) return false;
  *entries = LedgerEntriesOf(contents, callerName);
  *problems = std::move(contents.problems);
  return true;
}

}  // namespace veldc::shared
