/*
 * Appends entries to the ledger file and reads them back, through an opener that the caller
 * supplies, so that waiting for a busy file is decided outside. An append checks the header, pads
 * a torn tail, then writes and commits, and cuts the file back when that fails. Reading goes
 * through ScanLedger, which hands sound entries to a callback and lists the others as problems;
 * ReadLedger gathers them and ReadCallerLedger picks one caller's entries out of the result. The
 * sysop functions build an entry from the balances and pass it to the same append.
 */
#include "shared/ledger_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "shared/caller_name.h"

namespace veldc::shared {
namespace {

using platform::File;

// Read access is needed as well, since the header is checked before anything is added.
constexpr platform::OpenMode kAppendMode{platform::Access::kReadWrite, platform::Share::kDenyWrite,
                                         platform::Create::kIfMissing, false};
constexpr platform::OpenMode kReadMode{platform::Access::kRead, platform::Share::kDenyWrite,
                                       platform::Create::kNo, false};

std::string Problem(std::string_view path, const char* what, int code) {
  return std::string(path) + " cannot be " + what + " (" + platform::DosErrorText(code) + ")";
}

constexpr size_t kLedgerBlock = 64 * 1024;

// Reads until `count` bytes are in or the file ends: 0, or the DOS code of a failed read.
int ReadFull(File& file, uint8_t* buffer, size_t count, size_t* got) {
  *got = 0;
  // One Read may give fewer bytes than asked for; a part of 0 means the end, so a short *got with
  // a result of 0 tells that the file ended.
  while (*got < count) {
    size_t part = 0;
    if (int rc = file.Read(buffer + *got, count - *got, &part); rc != 0) return rc;
    if (part == 0) break;
    *got += part;
  }
  return 0;
}

// The header bytes we write are a prefix of any header we would accept.
bool IsHeaderPrefix(const std::vector<uint8_t>& bytes) {
  // No bytes at all count as a prefix too, so a file that the append has just created passes as
  // new.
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
  // Leaves before the open, which would otherwise create a file for nothing.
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
    // The file's size promised these bytes, so fewer of them is a failed read and not a header cut
    // short.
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
    // Entries are written at this program's sizes, so both must match exactly; ScanLedger also
    // accepts larger ones.
    if (header.headerSize != LedgerHeader::kSize || header.entrySize != LedgerEntry::kSize) {
      *error = std::string(path) + " is a ledger of version " + std::to_string(header.version) +
               ", which this program cannot add to";
      return false;
    }
    // Bytes past the last whole entry. With a size of 210, (210 - 32) % 128 is 50, so 78 zeros
    // fill up that slot and the new entries start at 288, which is 32 + 2 * 128.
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
    // Takes back a partial write. The bytes below the old size need no repair: they were either
    // not written to or overwritten with the same header bytes.
    file.Truncate(size);
    *error = Problem(path, "written", rc);
    return false;
  }
  return true;
}

bool ScanLedger(const LedgerOpener& open, std::string_view path,
                const std::function<void(const NumberedLedgerEntry&)>& onEntry,
                LedgerContents* contents, std::string* error) {
  *contents = LedgerContents{};
  File file;
  int rc = open(path, kReadMode, &file);
  // Code 2 is the DOS error for a file not found; *contents stays as it was reset above, with
  // exists false.
  if (rc == 2) return true;
  if (rc != 0) {
    *error = Problem(path, "opened", rc);
    return false;
  }
  contents->exists = true;
  const auto failed = [&](int code) {
    *contents = LedgerContents{};
    contents->exists = true;
    *error = Problem(path, "read", code);
    return false;
  };
  std::vector<uint8_t> head(LedgerHeader::kSize);
  size_t got = 0;
  if ((rc = file.Seek(0)) != 0 || (rc = ReadFull(file, head.data(), head.size(), &got)) != 0)
    return failed(rc);
  // The true length makes Decode refuse a short header, and an empty file ends here as a ledger
  // with no entries and no problems.
  head.resize(got);
  if (head.empty()) return true;
  LedgerHeader header;
  if (!LedgerHeader::Decode(head, &header)) {
    contents->problems.push_back(
        {0, IsHeaderPrefix(head) ? "the header is cut short" : "the file is not a ledger"});
    return true;
  }
  contents->version = header.version;
  const size_t entrySize = header.entrySize;
  // Must come before the block is sized: an entry size of 0 would divide by zero there and keep
  // the loop below from advancing.
  if (header.headerSize < LedgerHeader::kSize || entrySize < LedgerEntry::kSize) {
    contents->problems.push_back({0, "the header gives sizes that no ledger has"});
    return true;
  }
  // Whole entries a block at a time: memory stays the same however long the ledger.
  std::vector<uint8_t> block(entrySize * std::max<size_t>(1, kLedgerBlock / entrySize));
  // Goes by the header's own size and not kSize, so that fields a later version adds to the header
  // are skipped.
  if ((rc = file.Seek(header.headerSize)) != 0) return failed(rc);
  int64_t number = 0;
  NumberedLedgerEntry n;
  for (bool more = true; more;) {
    if ((rc = ReadFull(file, block.data(), block.size(), &got)) != 0) return failed(rc);
    // The block holds a whole number of entries, so only the last, short block can end in part of
    // one. A file that ends exactly with a block costs one more read, which gets 0 bytes.
    more = got == block.size();
    size_t at = 0;
    for (; at + entrySize <= got; at += entrySize) {
      // Damaged entries are counted too, so that a number stays a place in the file: with a
      // 32-byte header and 128-byte entries, number 3 starts at 32 + 2 * 128 = 288.
      ++number;
      switch (
          LedgerEntry::Decode(std::span<const uint8_t>(block.data() + at, entrySize), &n.entry)) {
        case LedgerEntry::DecodeResult::kOk:
          n.entryNumber = number;
          onEntry(n);
          break;
        case LedgerEntry::DecodeResult::kBadCheck:
          contents->problems.push_back({number, "damaged: its check sum does not match"});
          break;
        case LedgerEntry::DecodeResult::kBadKind:
          contents->problems.push_back({number, "damaged: unknown kind of entry"});
          break;
      }
    }
    if (at < got) {
      // The cut-short tail takes a number of its own and so is part of entryCount.
      ++number;
      char what[96];
      std::snprintf(what, sizeof what, "cut short: %zu of %zu bytes", got - at, entrySize);
      contents->problems.push_back({number, what});
    }
  }
  contents->entryCount = number;
  return true;
}

bool ReadLedger(const LedgerOpener& open, std::string_view path, LedgerContents* contents,
                std::string* error) {
  // Gathered apart, because ScanLedger resets *contents; they move in only once the whole scan has
  // succeeded.
  std::vector<NumberedLedgerEntry> entries;
  if (!ScanLedger(
          open, path, [&entries](const NumberedLedgerEntry& n) { entries.push_back(n); }, contents,
          error))
    return false;
  contents->entries = std::move(entries);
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
  // Amounts, reference and the BBS fields keep their defaults, for the caller to fill in.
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
  // A balance of 40 before and 25 after gives -15, a debit.
  e.amount = static_cast<int32_t>(int64_t{balanceAfter} - balanceBefore);
  e.balanceAfter = balanceAfter;
  e.totalAfter = totalAfter;
  e.reference = "by the sysop";
  return e;
}

bool AppendSysopLedgerEntry(const LedgerOpener& open, std::string_view path, LedgerKind kind,
                            std::string_view callerName, int32_t balanceBefore,
                            int32_t balanceAfter, int32_t totalAfter, std::string* error) {
  // Must happen before the entry is built, so that its amount takes away the whole balance: 40
  // before gives -40.
  if (kind == LedgerKind::kAccountRemoved) balanceAfter = totalAfter = 0;
  return AppendLedgerEntries(
      open, path, {SysopLedgerEntry(kind, callerName, balanceBefore, balanceAfter, totalAfter)},
      error);
}

bool ReadCallerLedger(const LedgerOpener& open, std::string_view path, std::string_view callerName,
                      std::vector<NumberedLedgerEntry>* entries,
                      std::vector<LedgerProblem>* problems, std::string* error) {
  LedgerContents contents;
  // On failure *entries and *problems keep what they held.
  if (!ReadLedger(open, path, &contents, error)) return false;
  *entries = LedgerEntriesOf(contents, callerName);
  *problems = std::move(contents.problems);
  return true;
}

}  // namespace veldc::shared
