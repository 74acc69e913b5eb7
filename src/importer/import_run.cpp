#include "importer/import_run.h"

#include <vector>

#include "importer/id_set.h"
#include "importer/known_ids.h"
#include "importer/list_merge.h"
#include "importer/open_together.h"
#include "importer/stock_append.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"

namespace veldc::importer {
namespace {

using platform::Access;
using platform::Create;
using platform::File;
using platform::Share;

constexpr const char* kUsedName = "USED.ID";

struct Denomination {
  const char* list;
  const char* stock;
  const char* otherStock;
  const char* openText;
  const char* createText;
  const char* processLabel;
  const char* updatedFormat;
};

constexpr Denomination kDenominations[] = {
    {"CHIT10.TXT", "ACTIVE10.DAT", "ACTIVE25.DAT", "\n\r \xFE Open $10 data file for update",
     "\n\r \xFE Creating $10 data file", "\n\r \xFE Process $10 ID #",
     "\n\r \xFE Updated %d of %d $10 Ids read"},
    {"CHIT25.TXT", "ACTIVE25.DAT", "ACTIVE10.DAT", "\n\r \xFE Open $25 data file for update",
     "\n\r \xFE Creating NEW $25 data file", "\n\r \xFE Process $25 ID #",
     "\n\r \xFE Updated %d of %d $25 Ids read"},
};

struct ListOutcome {
  ListCounts counts;
  bool present = false;
  bool failed = false;
};

// Why an operation on the path failed: the path's own problem when it has one (two
// names that differ only in case, say), else the text of the DOS code.
std::string Reason(const std::string& path, int rc) {
  platform::ResolvedPath resolved = platform::ResolvePath(path);
  if (resolved.error != 0 && !resolved.message.empty()) return resolved.message;
  return platform::DosErrorText(rc);
}

// A name whose lookup fails although something stands there (an ambiguous name).
bool Ambiguous(const std::string& path) {
  platform::ResolvedPath resolved = platform::ResolvePath(path);
  return resolved.error != 0 && !resolved.message.empty();
}

class ListImport {
 public:
  ListImport(const Denomination& d, const std::string& dir, const ImportSettings& settings,
             Console& console)
      : d_(d),
        listPath_(dir + d.list),
        stockPath_(dir + d.stock),
        otherPath_(dir + d.otherStock),
        usedPath_(dir + kUsedName),
        settings_(settings),
        console_(console),
        badPath_(dir + badName_) {}

  ListOutcome Run() {
    bool ambiguous = Ambiguous(listPath_);
    if (!ambiguous && !platform::FileExists(listPath_)) return outcome_;
    outcome_.present = true;
    if (ambiguous) {
      outcome_.failed = !Fail("read", listPath_, platform::kDosFileNotFound);
      return outcome_;
    }
    console_.Print(platform::FileExists(stockPath_) ? d_.openText : d_.createText);
    console_.Flush();
    if (!Merge()) outcome_.failed = true;
    if (outcome_.counts.skipped > 0) {
      console_.Printf("\n\r \xFE Skipped %d line(s) of %s that hold no 7-digit ID",
                      outcome_.counts.skipped, d_.list);
      if (!outcome_.failed)
        console_.Printf("\n\r \xFE The skipped lines are kept in %s", badName_.c_str());
    }
    console_.Flush();
    return outcome_;
  }

 private:
  bool Fail(const char* what, const std::string& path, int rc) {
    console_.Printf("\n\r \xFE Unable to %s %s (%s), %s kept", what,
                    platform::NamePart(path).c_str(), Reason(path, rc).c_str(), d_.list);
    console_.Flush();
    outcome_.counts.added = 0;
    return false;
  }

  bool Merge() {
    // The stock file is taken without sharing, so that a door waits instead of reading
    // it half written, and the other stock file too, so that no ID can be added to or
    // redeemed from it while it is checked. USED.ID is read only once both are held:
    // a door appends to it while it holds the stock file the ID came from.
    std::vector<OpenRequest> requests = {
        {stockPath_, {Access::kReadWrite, Share::kDenyAll, Create::kIfMissing}},
        {otherPath_, {Access::kRead, Share::kDenyAll, Create::kNo}, true},
        {usedPath_, {Access::kRead, Share::kDenyNone, Create::kNo}},
    };
    std::vector<File> files;
    OpenOutcome opened = OpenTogether(requests, &files, settings_.waitLimitMs, [&](size_t i) {
      console_.Printf("\n\r \xFE Waiting for %s, in use by another program",
                      platform::NamePart(requests[i].path).c_str());
      console_.Flush();
    });
    if (opened.error != 0) return Fail("open", requests[opened.failed].path, opened.error);
    File& stock = files[0];
    File& other = files[1];
    File& used = files[2];

    IdSet known;
    for (size_t i = 0; i < files.size(); ++i) {
      if (!files[i].IsOpen()) continue;
      int rc = LoadKnownIds(files[i], &known);
      if (rc != 0) return Fail("read", requests[i].path, rc);
    }
    used.Close();

    File list;
    int rc = list.Open(listPath_, {Access::kRead, Share::kCompatibility, Create::kNo});
    if (rc != 0) return Fail("read", listPath_, rc);
    std::string records;
    console_.StartCount(d_.processLabel);
    rc = MergeList(
        list, &known, &records, &outcome_.counts, [this](int count) { console_.Count(count); },
        &rejected_);
    console_.FinishCount(outcome_.counts.read);
    if (rc != 0) return Fail("read", listPath_, rc);

    rc = AppendRecords(stock, records);
    if (rc != 0) return Fail("write", stockPath_, rc);
    list.Close();
    stock.Close();
    other.Close();

    // The list goes only once every line it held is in the stock or in the BAD file.
    if (!rejected_.empty()) {
      rc = KeepRejected();
      if (rc != 0) {
        console_.Printf("\n\r \xFE Unable to write %s (%s), %s kept", badName_.c_str(),
                        Reason(badPath_, rc).c_str(), d_.list);
        return false;
      }
    }
    rc = platform::RemoveFile(listPath_);
    if (rc != 0) {
      console_.Printf("\n\r \xFE Unable to delete %s (%s)", d_.list, Reason(listPath_, rc).c_str());
      return false;
    }
    return true;
  }

  // Appends the skipped lines to the list's BAD file (CHIT10.BAD beside CHIT10.TXT).
  int KeepRejected() {
    File bad;
    int rc = bad.Open(badPath_, {Access::kWrite, Share::kDenyWrite, Create::kIfMissing, true});
    if (rc == 0) rc = bad.Write(rejected_.data(), rejected_.size());
    if (rc == 0) rc = bad.Commit();
    int closed = bad.Close();
    return rc != 0 ? rc : closed;
  }

  static std::string BadName(std::string_view list) {
    return std::string(list.substr(0, list.rfind('.'))) + ".BAD";
  }

  const Denomination& d_;
  std::string listPath_, stockPath_, otherPath_, usedPath_;
  const ImportSettings& settings_;
  Console& console_;
  ListOutcome outcome_;
  std::string badName_ = BadName(d_.list);
  std::string badPath_;
  std::string rejected_;  // the skipped lines, for the BAD file
};

}  // namespace

int ImportLists(const ImportSettings& settings, Console& console) {
  std::string dir = platform::WithTrailingSeparator(settings.directory);
  std::string usedPath = dir + kUsedName;
  if (platform::FileExists(usedPath)) {
    console.Print("\n\r \xFE Open Used CHIT ID file for reference");
  } else {
    File created;
    int rc = created.Open(usedPath, {Access::kReadWrite, Share::kDenyNone, Create::kIfMissing});
    if (rc != 0) {
      console.Printf("\n\r \xFE Unable to create %s (%s), no list imported", kUsedName,
                     Reason(usedPath, rc).c_str());
      console.Flush();
      return 1;
    }
  }
  console.Flush();

  ListOutcome outcomes[2];
  for (size_t i = 0; i < 2; ++i)
    outcomes[i] = ListImport(kDenominations[i], dir, settings, console).Run();

  bool workDone = outcomes[0].present || outcomes[1].present;
  if (workDone) {
    for (size_t i = 0; i < 2; ++i)
      console.Printf(kDenominations[i].updatedFormat, outcomes[i].counts.added,
                     outcomes[i].counts.read);
  } else {
    console.Print("\n\r \xFE No Work Done");
  }
  console.Flush();
  return outcomes[0].failed || outcomes[1].failed ? 1 : 0;
}

}  // namespace veldc::importer
