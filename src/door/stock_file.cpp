#include "door/stock_file.h"

#include <bit>
#include <cstring>

#include "door/text_format.h"
#include "platform/dos_error.h"
#include "shared/record_scan.h"
#include "shared/stock_record.h"

namespace veldc::door {
namespace {

using platform::File;

constexpr platform::OpenMode kStockMode{platform::Access::kReadWrite, platform::Share::kDenyAll,
                                        platform::Create::kNo, false};
// Deny-none: each ID goes in with one appending write, and the importer may read the
// file meanwhile.
constexpr platform::OpenMode kUsedMode{platform::Access::kWrite, platform::Share::kDenyNone,
                                       platform::Create::kIfMissing, true};

// The 7 bytes of a record as one number; equal numbers are equal records. The record
// is read as one 8-byte word (its line end follows), which is much cheaper than 7 bytes.
uint64_t RecordKey(const char* eight) {
  uint64_t word = 0;
  std::memcpy(&word, eight, 8);
  if constexpr (std::endian::native == std::endian::little) return word & 0x00FFFFFFFFFFFFFFu;
  return word & ~uint64_t{0xFF};
}

uint64_t IdKey(const std::string& id) {
  char eight[8] = {};
  std::memcpy(eight, id.data(), shared::kChitIdLength);
  return RecordKey(eight);
}

uint64_t FilterBit(uint64_t key) {
  return uint64_t{1} << ((key * 0x9E3779B97F4A7C15u) >> 58);
}

// What the file's last line lacks of a CR LF. A last line cut short (a writer killed
// mid-line, an editor) would otherwise swallow the next ID, and no reader would know it.
std::string MissingLineEnd(File& file) {
  int64_t size = 0;
  if (file.Size(&size) != 0 || size == 0 || file.Seek(size - 1) != 0) return {};
  char last = 0;
  size_t got = 0;
  if (file.Read(&last, 1, &got) != 0 || got != 1) return {};
  return last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
}

// The host's own refusal (a missing permission, a read-only disk) names itself.
std::string Problem(const std::string& path, const char* what, int code,
                    platform::Denial denial = platform::Denial::kNone) {
  const char* reason = denial == platform::Denial::kNone || denial == platform::Denial::kSharing
                           ? platform::DosErrorText(code)
                           : platform::DenialText(denial);
  return Format("%s: %s (%s)", path.c_str(), what, reason);
}

// An ID USED.ID already holds that the stock offers again.
std::string AlreadyRedeemed(const std::string& stockPath, std::string_view id) {
  return Format("%s: %s again, already redeemed (USED.ID)", stockPath.c_str(),
                std::string(id).c_str());
}

}  // namespace

int FindAvailableIds(File& stock, const std::vector<std::string>& ids,
                     const std::vector<size_t>& limits, std::vector<std::vector<int64_t>>* found) {
  found->assign(ids.size(), {});
  // Each wanted ID as a number of its 7 bytes, and a 64-bit filter of them, so that
  // a record that is none of them costs one test of a bit.
  std::vector<uint64_t> keys;
  std::vector<size_t> owner;
  uint64_t filter = 0;
  size_t missing = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i].size() != shared::kChitIdLength || limits[i] == 0) continue;
    keys.push_back(IdKey(ids[i]));
    owner.push_back(i);
    filter |= FilterBit(keys.back());
    missing += limits[i];
  }
  if (missing == 0) return 0;
  return shared::ScanRecords<false>(
      stock,
      [&](const char* record, int64_t offset) {
        const uint64_t key = RecordKey(record);
        if ((filter & FilterBit(key)) == 0) return true;
        for (size_t k = 0; k < keys.size(); ++k) {
          if (keys[k] != key) continue;
          std::vector<int64_t>& offsets = (*found)[owner[k]];
          if (offsets.size() < limits[owner[k]]) {
            offsets.push_back(offset);
            if (--missing == 0) return false;
          }
        }
        return true;
      },
      [](std::string_view, int64_t) { return true; });
}

int FindAvailableId(File& stock, std::string_view id, int64_t* offset) {
  *offset = -1;
  std::vector<std::vector<int64_t>> found;
  int rc = FindAvailableIds(stock, {std::string(id)}, {1}, &found);
  if (rc == 0 && !found[0].empty()) *offset = found[0][0];
  return rc;
}

int MarkIdUsed(File& stock, int64_t offset) {
  int rc = stock.Seek(offset);
  if (rc != 0) return rc;
  return stock.Write(shared::kUsedMark.data(), shared::kUsedMark.size());
}

int RestoreId(File& stock, int64_t offset, std::string_view id) {
  int rc = stock.Seek(offset);
  if (rc != 0) return rc;
  return stock.Write(id.data(), id.size());
}

IdCheck CheckChitId(const FileOpener& opener, const StockFiles& files, std::string_view id,
                    const RedeemSteps& steps) {
  IdCheck result;
  File stock;
  int stockRc = opener.Open(files.active10, kStockMode, &stock);
  File used;
  int rc = opener.Open(files.usedIds, kUsedMode, &used);
  if (rc != 0) {
    result.problems.push_back(
        Problem(files.usedIds, "cannot be opened, ID not redeemed", rc, used.LastDenial()));
    result.unchecked = true;
    return result;
  }
  struct Denomination {
    const std::string* path;
    int value;
  } denominations[] = {{&files.active10, 10}, {&files.active25, 25}};
  for (const Denomination& d : denominations) {
    if (d.value != 10) {
      stock.Close();
      stockRc = opener.Open(*d.path, kStockMode, &stock);
    }
    // A missing $10 file does not keep a $25 ID from being redeemed.
    if (stockRc != 0) {
      result.problems.push_back(Problem(*d.path, "cannot be opened", stockRc, stock.LastDenial()));
      result.unchecked = true;
      continue;
    }
    int64_t offset = -1;
    rc = FindAvailableId(stock, id, &offset);
    if (rc != 0) {
      result.problems.push_back(Problem(*d.path, "cannot be read", rc));
      result.unchecked = true;
      continue;
    }
    if (offset < 0) continue;
    // An ID that stands twice in the stock (a hand-edited or damaged file) was spent
    // by its first copy; USED.ID says so.
    int64_t spentAt = -1;
    rc = FindAvailableId(used, id, &spentAt);
    if (rc != 0 || spentAt >= 0) {
      result.problems.push_back(rc != 0
                                    ? Problem(files.usedIds, "cannot be read, ID not redeemed", rc)
                                    : AlreadyRedeemed(*d.path, id));
      result.unchecked = rc != 0;
      return result;
    }
    if (steps.found) {
      rc = steps.found(d.value);
      if (rc != 0) {
        result.problems.push_back(
            Problem(*d.path, "redemption could not be recorded, ID not redeemed", rc));
        result.unchecked = true;
        return result;
      }
    }
    auto undo = [&steps] {
      if (steps.undone) steps.undone();
    };
    // Each step is on disk before the next, so that a power cut keeps their order.
    std::string entry = MissingLineEnd(used) + std::string(id) + "\r\n";
    rc = used.Write(entry.data(), entry.size());
    if (rc == 0) rc = used.Commit();
    if (rc != 0) {
      undo();
      result.problems.push_back(Problem(files.usedIds, "cannot be written, ID not redeemed", rc));
      result.unchecked = true;
      return result;
    }
    rc = MarkIdUsed(stock, offset);
    if (rc == 0) rc = stock.Commit();
    if (rc != 0) {
      // USED.ID, already on disk, is what makes the ID spent: no door takes it again,
      // so it is credited. A half-written mark is put back to keep the record whole.
      RestoreId(stock, offset, id);
      result.problems.push_back(
          Problem(*d.path, "cannot be written, the ID is redeemed through USED.ID", rc));
    }
    if (steps.marked) steps.marked();
    result.value = d.value;
    result.unchecked = false;
    return result;
  }
  return result;
}

void CheckChitIds(const FileOpener& opener, const StockFiles& files,
                  const std::vector<std::string>& ids,
                  const std::function<RedeemSteps(size_t)>& stepsFor,
                  const std::function<void(size_t, const IdCheck&)>& checked) {
  File stocks[2];
  File used;
  std::vector<GroupMember> group = {{files.active10, kStockMode, &stocks[0]},
                                    {files.active25, kStockMode, &stocks[1]},
                                    {files.usedIds, kUsedMode, &used}};
  opener.OpenAll(group);
  const std::string* paths[2] = {&files.active10, &files.active25};
  const int values[2] = {10, 25};

  // Each ID once, with how often it was entered: that many of its records may be spent.
  std::vector<std::string> distinct;
  std::vector<size_t> wanted;
  std::vector<size_t> slotOf(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    size_t k = 0;
    while (k < distinct.size() && distinct[k] != ids[i]) ++k;
    if (k == distinct.size()) {
      distinct.push_back(ids[i]);
      wanted.push_back(0);
    }
    ++wanted[k];
    slotOf[i] = k;
  }

  // The records each ID may take, $10 first; the front of a queue is the record the
  // next entry of that ID gets, and it leaves the queue only once it is marked.
  std::vector<std::vector<int64_t>> queues[2];
  std::vector<size_t> taken[2] = {std::vector<size_t>(distinct.size(), 0),
                                  std::vector<size_t>(distinct.size(), 0)};
  int readRc[2] = {0, 0};
  if (group[2].rc == 0) {
    std::vector<size_t> limits = wanted;
    for (int d = 0; d < 2; ++d) {
      queues[d].assign(distinct.size(), {});
      if (group[d].rc != 0) continue;
      readRc[d] = FindAvailableIds(stocks[d], distinct, limits, &queues[d]);
      if (readRc[d] != 0) {
        queues[d].assign(distinct.size(), {});
        continue;
      }
      for (size_t k = 0; k < distinct.size(); ++k) limits[k] -= queues[d][k].size();
    }
  }

  // The IDs USED.ID already holds: a record the stock offers again (an ID that stands
  // twice, hand-edited or damaged) was spent by its first copy. Read once, for the IDs
  // found available only.
  std::vector<bool> spent(distinct.size(), false);
  int usedRc = 0;
  if (group[2].rc == 0) {
    std::vector<std::string> offered;
    std::vector<size_t> slotOfOffered;
    for (size_t k = 0; k < distinct.size(); ++k) {
      bool any = false;
      for (int d = 0; d < 2; ++d) any = any || (!queues[d].empty() && !queues[d][k].empty());
      if (!any) continue;
      offered.push_back(distinct[k]);
      slotOfOffered.push_back(k);
    }
    if (!offered.empty()) {
      std::vector<std::vector<int64_t>> inUsed;
      usedRc = FindAvailableIds(used, offered, std::vector<size_t>(offered.size(), 1), &inUsed);
      if (usedRc == 0)
        for (size_t j = 0; j < offered.size(); ++j)
          if (!inUsed[j].empty()) spent[slotOfOffered[j]] = true;
    }
  }

  for (size_t i = 0; i < ids.size(); ++i) {
    const std::string& id = ids[i];
    const size_t k = slotOf[i];
    const RedeemSteps steps = stepsFor ? stepsFor(i) : RedeemSteps{};
    IdCheck result;
    if (group[2].rc != 0) {
      result.problems.push_back(Problem(files.usedIds, "cannot be opened, ID not redeemed",
                                        group[2].rc, used.LastDenial()));
      result.unchecked = true;
      checked(i, result);
      continue;
    }
    for (int d = 0; d < 2; ++d) {
      if (group[d].rc != 0) {
        result.problems.push_back(
            Problem(*paths[d], "cannot be opened", group[d].rc, stocks[d].LastDenial()));
        result.unchecked = true;
        continue;
      }
      if (readRc[d] != 0) {
        result.problems.push_back(Problem(*paths[d], "cannot be read", readRc[d]));
        result.unchecked = true;
        continue;
      }
      if (taken[d][k] == queues[d][k].size()) continue;
      if (usedRc != 0) {
        result.problems.push_back(
            Problem(files.usedIds, "cannot be read, ID not redeemed", usedRc));
        result.unchecked = true;
        break;
      }
      if (spent[k]) {
        result.problems.push_back(AlreadyRedeemed(*paths[d], id));
        result.unchecked = false;
        break;
      }
      const int64_t offset = queues[d][k][taken[d][k]];
      if (steps.found) {
        int rc = steps.found(values[d]);
        if (rc != 0) {
          result.problems.push_back(
              Problem(*paths[d], "redemption could not be recorded, ID not redeemed", rc));
          result.unchecked = true;
          break;
        }
      }
      auto undo = [&steps] {
        if (steps.undone) steps.undone();
      };
      // Each step is on disk before the next, so that a power cut keeps their order.
      std::string entry = MissingLineEnd(used) + id + "\r\n";
      int rc = used.Write(entry.data(), entry.size());
      if (rc == 0) rc = used.Commit();
      if (rc != 0) {
        undo();
        result.problems.push_back(Problem(files.usedIds, "cannot be written, ID not redeemed", rc));
        result.unchecked = true;
        break;
      }
      rc = MarkIdUsed(stocks[d], offset);
      if (rc == 0) rc = stocks[d].Commit();
      if (rc != 0) {
        // USED.ID, already on disk, is what makes the ID spent: no door takes it again,
        // so it is credited. A half-written mark is put back to keep the record whole.
        RestoreId(stocks[d], offset, id);
        result.problems.push_back(
            Problem(*paths[d], "cannot be written, the ID is redeemed through USED.ID", rc));
      }
      ++taken[d][k];
      spent[k] = true;
      if (steps.marked) steps.marked();
      result.value = values[d];
      result.unchecked = false;
      break;
    }
    checked(i, result);
  }
}

}  // namespace veldc::door
