/*
 * Finds where a program writes its files, and reads back what it left so a test can judge it. A
 * command wrapped by Traced is run first, then FileCallsIn turns its trace file into a list of
 * calls that can each be hit again by name and count. Paths are compared as text, so the directory
 * has to be given in the form RealPath returns. The remaining functions parse stock files, ID
 * lists and Hudson bases into vectors, and those that check a format return an assertion result
 * saying what broke.
 */
#include "stress_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/path.h"
#include "poster/bases/hudson_area.h"
#include "shared/stock_record.h"
#include "test_support.h"

namespace veldc::stress {
namespace fs = std::filesystem;

std::vector<std::string> Traced(const std::string& traceFile,
                                const std::vector<std::string>& argv) {
  std::string set;
  for (const std::string& call : kWriteCalls) set += (set.empty() ? "" : ",") + call;
  // The -y option makes strace print the path behind each descriptor, which FileCallsIn relies on.
  // The program and its arguments must come last, after strace's own options.
  std::vector<std::string> wrapped = {
      "strace", "-qq",         "-o", traceFile, "-y", "-E", veldc::testing::UntracedLeakCheck(),
      "-e",     "trace=" + set};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

std::vector<FileCall> FileCallsIn(const std::string& traceFile, const std::string& dir) {
  std::vector<FileCall> calls;
  std::map<std::string, int> counts;
  std::ifstream in(traceFile);
  const std::string prefix = dir + "/";
  for (std::string line; std::getline(in, line);) {
    size_t open = line.find('(');
    if (open == std::string::npos || open == 0) continue;
    std::string name = line.substr(0, open);
    if (std::find(kWriteCalls.begin(), kWriteCalls.end(), name) == kWriteCalls.end()) continue;
    // Counted before the directory is looked at, so nth is the call's place among all of that name
    // in the trace. If write #1 goes elsewhere and write #2 into dir, the result holds nth 2.
    int nth = ++counts[name];
    // write(3</dir/FILE>, ...) names the file of the descriptor; unlink("/dir/FILE").
    std::string path;
    if (name.compare(0, 6, "rename") == 0) {
      // renameat2(AT_FDCWD</cwd>, "old", ...) or rename("old", ...): the file renamed.
      size_t quote = line.find('"', open);
      if (quote == std::string::npos) continue;
      path = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
      // A relative name is joined to the directory strace shows in angle brackets before the
      // quote: AT_FDCWD</a/b>, "x.tmp" gives /a/b/x.tmp.
      if (!path.empty() && path[0] != '/') {
        size_t lt = line.find('<', open);
        path = lt != std::string::npos && lt < quote
                   ? line.substr(lt + 1, line.find('>', lt) - lt - 1) + "/" + path
                   : prefix + path;
      }
      path = fs::path(path).lexically_normal().string();
    } else if (line[open + 1] == '"') {
      size_t end = line.find('"', open + 2);
      path = fs::path(line.substr(open + 2, end - open - 2)).lexically_normal().string();
      // The door works in its own directory and names its journal without one.
      if (path.find('/') == std::string::npos) path = prefix + path;
    } else {
      // A call with no path in angle brackets can't be placed, so it is dropped, though it has
      // been counted.
      size_t lt = line.find('<', open);
      size_t gt = lt == std::string::npos ? lt : line.find('>', lt);
      if (gt == std::string::npos) continue;
      path = line.substr(lt + 1, gt - lt - 1);
    }
    // The prefix ends in a slash, so files in /d/msg2 are not taken for files in /d/msg.
    if (path.compare(0, prefix.size(), prefix) == 0) calls.push_back({name, nth, path});
  }
  return calls;
}

std::string RealPath(const std::string& path) {
  // Throws if the path does not exist, so call it once the directory has been made.
  return fs::canonical(path).string();
}

::testing::AssertionResult ReadStock(const std::string& path, std::vector<std::string>* ids) {
  ids->clear();
  const std::string file = veldc::testing::ReadFile(path);
  if (file.size() % shared::StockRecord::kSize != 0)
    return ::testing::AssertionFailure()
           << path << " ends in a torn record (" << file.size() << " bytes)";
  for (size_t at = 0; at < file.size(); at += shared::StockRecord::kSize) {
    // A record is an ID or the used mark, then CR LF. On a broken one, ids keeps the records read
    // before it.
    std::string id = file.substr(at, shared::kChitIdLength);
    if (file.substr(at + shared::kChitIdLength, 2) != "\r\n" ||
        (id != shared::kUsedMark && !shared::IsChitId(id)))
      return ::testing::AssertionFailure() << path << ": broken record at " << at;
    ids->push_back(id);
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> ReadUsedIds(const std::string& path) {
  std::vector<std::string> ids;
  std::istringstream in(veldc::testing::ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    // Lines end in CR LF and getline leaves the CR. Order and duplicates are kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

std::vector<std::string> FilesLike(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (platform::MatchesWildcard(pattern, name)) names.push_back(name);
  }
  return names;
}

::testing::AssertionResult HudsonBoardIsWhole(const std::string& location,
                                              std::vector<poster::HudsonMessage>* messages) {
  messages->clear();
  if (!poster::ReadHudsonBoard(location, messages))
    return ::testing::AssertionFailure() << "the board cannot be read";
  const int32_t n = static_cast<int32_t>(messages->size());
  for (int32_t i = 0; i < n; ++i) {
    const poster::HudsonMessage& m = (*messages)[static_cast<size_t>(i)];
    // Numbers must run from 1 and header positions from 0 without a gap: the third message is
    // number 3 at position 2.
    if (m.number != i + 1 || m.position != i)
      return ::testing::AssertionFailure() << "message " << m.number << " at header " << m.position
                                           << " where " << i + 1 << " was due";
  }
  auto area = poster::HudsonArea::Make();
  area->SetLocation(location);
  if (area->CheckBase() != poster::HudsonBaseState::kComplete)
    return ::testing::AssertionFailure() << "the base files do not agree";
  if (uint16_t rc = area->Open(); rc != 0)
    return ::testing::AssertionFailure() << "the base does not open: " << rc;
  const int32_t high = area->GetHighNumber();
  const int32_t total = area->GetTotalMessages();
  const int32_t counted = area->CountMessages();
  area->Close();
  // As numbering starts at 1 with no gaps, the highest number equals the count: three messages
  // need 3 from all of these.
  if (high != n || total != n || counted != n)
    return ::testing::AssertionFailure() << n << " messages, counters say high " << high
                                         << ", total " << total << ", board " << counted;
  return ::testing::AssertionSuccess();
}

}  // namespace veldc::stress
