#include "door/stock_file.h"

#include <array>
#include <cstring>

#include "door/text_format.h"
#include "platform/dos_error.h"
#include "shared/stock_record.h"

namespace veldc::door {
namespace {

using platform::File;

constexpr size_t kBlock = 64 * 1024;
// The longest line worth keeping: 7 characters, CR and LF.
constexpr size_t kKeep = shared::kChitIdLength + 2;

constexpr platform::OpenMode kStockMode{platform::Access::kReadWrite, platform::Share::kDenyAll,
                                        platform::Create::kNo, false};
// Deny-none: each ID goes in with one appending write, and the importer may read the
// file meanwhile.
constexpr platform::OpenMode kUsedMode{platform::Access::kWrite, platform::Share::kDenyNone,
                                       platform::Create::kIfMissing, true};

bool LineHoldsId(const char* line, size_t length, std::string_view id) {
  if (length == id.size() + 1 && line[id.size()] == '\r') length = id.size();
  return length == id.size() && std::memcmp(line, id.data(), id.size()) == 0;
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

}  // namespace

int FindAvailableId(File& stock, std::string_view id, int64_t* offset) {
  *offset = -1;
  if (id.size() != shared::kChitIdLength) return 0;
  int rc = stock.Seek(0);
  if (rc != 0) return rc;
  std::array<char, kBlock> block;
  std::array<char, kKeep> line;
  size_t lineLength = 0;  // bytes of the current line so far (may exceed kKeep)
  int64_t lineStart = 0;
  int64_t blockStart = 0;
  for (;;) {
    size_t got = 0;
    rc = stock.Read(block.data(), block.size(), &got);
    if (rc != 0) return rc;
    if (got == 0) return 0;
    size_t at = 0;
    while (at < got) {
      const void* lf = std::memchr(block.data() + at, '\n', got - at);
      size_t end =
          lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - block.data()) : got;
      size_t piece = end - at;
      if (lineLength < kKeep)
        std::memcpy(line.data() + lineLength, block.data() + at,
                    std::min(piece, kKeep - lineLength));
      lineLength += piece;
      if (lf == nullptr) break;
      if (lineLength <= kKeep && LineHoldsId(line.data(), lineLength, id)) {
        *offset = lineStart;
        return 0;
      }
      lineLength = 0;
      lineStart = blockStart + static_cast<int64_t>(end) + 1;
      at = end + 1;
    }
    blockStart += static_cast<int64_t>(got);
  }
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

IdCheck CheckChitId(const FileOpener& opener, const StockFiles& files, std::string_view id) {
  IdCheck result;
  File stock;
  int stockRc = opener.Open(files.active10, kStockMode, &stock);
  File used;
  int rc = opener.Open(files.usedIds, kUsedMode, &used);
  if (rc != 0) {
    result.problems.push_back(
        Problem(files.usedIds, "cannot be opened, ID not redeemed", rc, used.LastDenial()));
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
      continue;
    }
    int64_t offset = -1;
    rc = FindAvailableId(stock, id, &offset);
    if (rc != 0) {
      result.problems.push_back(Problem(*d.path, "cannot be read", rc));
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
                                    : Format("%s: %s again, already redeemed (USED.ID)",
                                             d.path->c_str(), std::string(id).c_str()));
      return result;
    }
    rc = MarkIdUsed(stock, offset);
    if (rc != 0) {
      result.problems.push_back(Problem(*d.path, "cannot be written, ID not redeemed", rc));
      return result;
    }
    // USED.ID is what keeps the importer from bringing the ID back: when it cannot
    // take the ID, the mark is undone and the ID stays available, as if never typed.
    std::string entry = MissingLineEnd(used) + std::string(id) + "\r\n";
    rc = used.Write(entry.data(), entry.size());
    if (rc != 0) {
      int restored = RestoreId(stock, offset, id);
      result.problems.push_back(
          Problem(files.usedIds,
                  restored == 0
                      ? "cannot be written, ID not redeemed"
                      : Format("not updated with redeemed ID %s", std::string(id).c_str()).c_str(),
                  rc));
      if (restored == 0) return result;
    }
    result.value = d.value;
    return result;
  }
  return result;
}

}  // namespace veldc::door
