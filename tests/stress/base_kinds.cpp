/*
 * Maps each base kind's letter to a location, a way to make an empty base and a walk that judges a
 * base whole. IsWhole clears the caller's list, works out the location and passes both to the walk
 * for that letter. The walk fills the list through the poster's readers, then holds it against
 * what the base itself records, such as counters, text ranges or file names. Leftovers and
 * StrayFiles look only at file names and times. No state is kept between calls, so each answer
 * reflects the disk at that moment.
 */
#include "base_kinds.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "poster/bases/ezycom_snapshot.h"
#include "poster/bases/fido_area.h"
#include "poster/bases/fido_format.h"
#include "poster/bases/jam_area.h"
#include "poster/bases/jam_snapshot.h"
#include "poster/bases/squish_area.h"
#include "poster/bases/squish_snapshot.h"
#include "stress_support.h"

namespace veldc::stress {

namespace fs = std::filesystem;

namespace {

// Numbers first, first + 1, ... in order.
::testing::AssertionResult GapFree(const std::vector<StoredMessage>& messages, int32_t first = 1) {
  // An empty list passes. With first = 2, the numbers 2, 3, 5 fail at the third message, where 4
  // was due.
  for (size_t i = 0; i < messages.size(); ++i)
    if (messages[i].number != first + static_cast<int32_t>(i)) {
      std::string numbers;
      for (const StoredMessage& m : messages) numbers += " " + std::to_string(m.number);
      return ::testing::AssertionFailure()
             << "message " << messages[i].number << " where " << first + static_cast<int32_t>(i)
             << " was due; the numbers:" << numbers;
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult HudsonWhole(const std::string& location,
                                       std::vector<StoredMessage>* out) {
  std::vector<poster::HudsonMessage> messages;
  ::testing::AssertionResult whole = HudsonBoardIsWhole(location, &messages);
  // The verdict waits until the messages are copied, so a board that fails still hands over what
  // was read.
  for (const auto& m : messages) out->push_back({m.number, m.text});
  return whole;
}

::testing::AssertionResult JamWhole(const std::string& location, std::vector<StoredMessage>* out) {
  poster::JamSnapshot s;
  if (!poster::ReadJamBase(location, &s))
    return ::testing::AssertionFailure() << "the base cannot be read";
  for (const auto& m : s.messages) out->push_back({m.number, m.text});
  if (auto gapFree = GapFree(*out); !gapFree) return gapFree;
  // Gap-free numbers from 1 make the count and the highest number the same, so one n serves for
  // both header fields. Three messages need 3 active, highest 3 and an index of 24 bytes.
  const auto n = static_cast<uint32_t>(out->size());
  if (s.active != n || static_cast<uint32_t>(s.highNumber) != n)
    return ::testing::AssertionFailure()
           << n << " messages, the header says " << s.active << " active, highest " << s.highNumber;
  // The index holds one record per message, the text file nothing but their texts.
  if (fs::file_size(location + ".jdx") != 8u * n)
    return ::testing::AssertionFailure() << "the index holds " << fs::file_size(location + ".jdx")
                                         << " bytes for " << n << " messages";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SquishWhole(const std::string& location,
                                       std::vector<StoredMessage>* out) {
  std::vector<poster::SquishMessage> messages;
  if (!poster::ReadSquishBase(location, &messages))
    return ::testing::AssertionFailure() << "the base cannot be read";
  // Readers number the messages by their place in the index. The numbers kept with
  // them only rise: a message whose save was cut short before the index took it gets
  // a new one when the next writer finds it, so those may leave a gap.
  for (size_t i = 0; i < messages.size(); ++i) {
    out->push_back({messages[i].place, messages[i].text});
    // Equal numbers fail as well as falling ones: 1, 2, 4 passes, 1, 2, 2 does not. The gap check
    // below sees the places, not these numbers.
    if (i > 0 && messages[i].number <= messages[i - 1].number)
      return ::testing::AssertionFailure()
             << "number " << messages[i].number << " after " << messages[i - 1].number;
  }
  if (auto gapFree = GapFree(*out); !gapFree) return gapFree;
  if (std::string problem = poster::CheckSquishBase(location); !problem.empty())
    return ::testing::AssertionFailure() << problem;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EzycomWhole(const std::string& location,
                                       std::vector<StoredMessage>* out) {
  std::vector<poster::EzycomMessage> messages;
  if (!poster::ReadEzycomArea(location, &messages))
    return ::testing::AssertionFailure() << "the area cannot be read";
  std::map<uint32_t, uint32_t> ranges;  // text offset -> end
  for (const auto& m : messages) {
    if (m.isDeleted) return ::testing::AssertionFailure() << "message " << m.number << " deleted";
    out->push_back({m.number, m.text});
    // The stored length counts one byte more than the text read back, so a text of 10 characters
    // must have a length of 11.
    if (m.textLength != m.text.size() + 1)
      return ::testing::AssertionFailure() << "message " << m.number << " holds " << m.text.size()
                                           << " of " << m.textLength << " bytes";
    // The map keeps one entry per offset, so a second text at the same place has to be caught
    // here; the overlap walk below would never see it.
    if (!ranges.emplace(m.textOffset, m.textOffset + m.textLength).second)
      return ::testing::AssertionFailure() << "two messages at text offset " << m.textOffset;
  }
  // The map is sorted by offset, so comparing neighbours is enough to find an overlap. Ends are
  // exclusive: a text at 0 with end 11 may be followed by one at 11, but not at 10. Unused room
  // between texts is accepted.
  for (auto it = ranges.begin(); it != ranges.end() && std::next(it) != ranges.end(); ++it)
    if (it->second > std::next(it)->first)
      return ::testing::AssertionFailure()
             << "texts at " << it->first << " and " << std::next(it)->first << " overlap";
  return GapFree(*out);
}

::testing::AssertionResult FidoWhole(const std::string& location, std::vector<StoredMessage>* out) {
  auto area = poster::FidoArea::Make();
  if (!area) return ::testing::AssertionFailure() << "no memory for the area";
  area->SetLocation(location);
  for (area->FindFrom(0); area->Found(); area->FindNext()) {
    area->ReadText();
    // Checked before any character is taken, so a message that failed to load is reported by
    // number instead of being stored with a partial text.
    if (area->Error() != 0)
      return ::testing::AssertionFailure() << "message " << area->GetNumber() << " cannot be read";
    StoredMessage m{area->GetNumber(), {}};
    while (!area->AtTextEnd()) m.text += static_cast<char>(area->ReadChar());
    out->push_back(m);
  }
  // Numbers are the files' names: rising, each once, and every numbered file read.
  std::set<int32_t> files;
  // The set holds numbers, not names: two names that give the same number count once, and names
  // that give none are passed over.
  for (const auto& e : fs::directory_iterator(location)) {
    int32_t n = 0;
    if (poster::fido::MessageNumberOf(e.path().filename().string(), &n)) files.insert(n);
  }
  if (files.size() != out->size())
    return ::testing::AssertionFailure()
           << files.size() << " message files, " << out->size() << " messages found";
  // The first message is number 2: a save numbers one more than the highest present,
  // and never less than 1.
  return GapFree(*out, 2);
}

// Digits of either case count, and a dot rules a name out: "4a0F12c3" matches, "2.msg" does not.
bool IsComposerFile(const std::string& name) {
  return name.size() == 8 &&
         std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

std::vector<std::string> BaseKind::Leftovers(const std::string& dir, int64_t olderThan) const {
  std::vector<std::string> names;
  if (letter != 'F') return names;
  // Taken once, so that all files are measured against the same moment.
  const auto now = fs::file_time_type::clock::now();
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!IsComposerFile(e.path().filename().string())) continue;
    std::error_code ec;
    const auto written = fs::last_write_time(e.path(), ec);
    // A file whose time cannot be read, perhaps because it has just been erased, is left out. With
    // olderThan 60, a file 59 seconds old is skipped and one of 60 is listed.
    if (ec || now - written < std::chrono::seconds(olderThan)) continue;
    names.push_back(e.path().filename().string());
  }
  return names;
}

// Each file is moved back from its own time, not from now, so differences in age remain: one
// written 10 seconds ago and aged by 3600 becomes 3610 seconds old. A file whose time cannot be
// read or set is passed over silently.
void BaseKind::AgeLeftovers(const std::string& dir, int64_t seconds) const {
  for (const std::string& leftover : Leftovers(dir)) {
    const fs::path path = fs::path(dir) / leftover;
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (!ec) fs::last_write_time(path, written - std::chrono::seconds(seconds), ec);
  }
}

// For H and E the digits come directly before the path, which must end in a slash: "/tmp/b" gives
// "001/tmp/b/". J and S name a file without its extension, to which JamWhole adds ".jdx". These
// names must stay in step with the lists in StrayFiles.
std::string BaseKind::Location(const std::string& dir) const {
  switch (letter) {
    case 'H':
      return "001" + dir + "/";
    case 'J':
      return dir + "/area";
    case 'S':
      return dir + "/general";
    case 'E':
      return "0007" + dir + "/";
    default:
      return dir;
  }
}

bool BaseKind::Create(const std::string& dir) const {
  std::error_code ec;
  // A directory that already exists is no error here.
  fs::create_directories(dir, ec);
  if (ec) return false;
  if (letter == 'J') {
    auto area = poster::JamArea::Make();
    area->SetLocation(Location(dir));
    return area->Create(0, 0) == 0;
  }
  if (letter == 'S') {
    auto area = poster::SquishArea::Make();
    area->SetLocation(Location(dir));
    return area->Create(0, 0) == 0;
  }
  // H and F need no more than the directory, so for them ec is still clear and the result is true.
  if (letter == 'E') fs::create_directories(dir + "/AREA1", ec);
  return !ec;
}

::testing::AssertionResult BaseKind::IsWhole(const std::string& dir,
                                             std::vector<StoredMessage>* messages) const {
  // The walks append, and GapFree judges the whole list, so messages left from an earlier call
  // would make a sound base fail.
  messages->clear();
  const std::string location = Location(dir);
  switch (letter) {
    case 'H':
      return HudsonWhole(location, messages);
    case 'J':
      return JamWhole(location, messages);
    case 'S':
      return SquishWhole(location, messages);
    case 'E':
      return EzycomWhole(location, messages);
    default:
      return FidoWhole(location, messages);
  }
}

std::vector<std::string> BaseKind::StrayFiles(const std::string& dir) const {
  // Paths relative to the base's directory. The recursive walk also yields directories, which is
  // why AREA1 is listed beside the files in it. An own file that is absent goes unreported.
  std::set<std::string> own;
  switch (letter) {
    case 'H':
      own = {"msghdr.bbs",   "msgtxt.bbs",  "msgidx.bbs",
             "msgtoidx.bbs", "msginfo.bbs", "echomail.bbs"};
      break;
    case 'J':
      own = {"area.jhr", "area.jdt", "area.jdx", "area.jlr"};
      break;
    case 'S':
      own = {"general.sqd", "general.sqi", "general.sql"};
      break;
    case 'E':
      own = {"AREA1",       "AREA1/msgh007.bbs", "AREA1/msgt007.bbs",
             "msgfast.bbs", "msgexprt.bbs",      "msgcount.bbs"};
      break;
    default:
      break;
  }
  std::vector<std::string> stray;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    int32_t n = 0;
    // The set stays empty for F, so a numbered message file is accepted by its name alone and a
    // file still being composed is reported as stray.
    if (letter == 'F' && poster::fido::MessageNumberOf(rel, &n)) continue;
    if (own.count(rel) == 0) stray.push_back(rel);
  }
  return stray;
}

// Built on the first call and shared by later ones, so the reference stays valid. The letter
// drives every switch above; a new letter without its own case would be located and walked as
// *.MSG.
const std::vector<BaseKind>& AllBaseKinds() {
  static const std::vector<BaseKind> kinds = {
      {"Hudson", 'H'}, {"Jam", 'J'}, {"Squish", 'S'}, {"Ezycom", 'E'}, {"Fido", 'F'}};
  return kinds;
}

}  // namespace veldc::stress
