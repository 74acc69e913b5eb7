#include "lister/lister_run.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <ostream>

#include "lister/message_lister.h"
#include "platform/path.h"
#include "poster/front/area_errors.h"
#include "poster/front/area_factory.h"
#include "shared/caller_text.h"

namespace veldc::lister {
namespace {

std::optional<int32_t> MessageNumber(const std::string& word) {
  int32_t number = 0;
  const char* end = word.data() + word.size();
  auto [at, ec] = std::from_chars(word.data(), end, number);
  if (ec != std::errc() || at != end || number < 1) return std::nullopt;
  return number;
}

// False, with the reason on err, when a word is not understood.
bool Parse(const std::vector<std::string>& args, ListRequest* request, std::ostream& err) {
  for (const std::string& word : args) {
    if (word.size() >= 2 && word[0] == '-' && (word[1] == 'A' || word[1] == 'a')) {
      request->areaText = word.substr(2);
    } else if (word == "--all") {
      request->all = true;
    } else if (word == "--raw") {
      request->raw = true;
    } else if (std::optional<int32_t> number = MessageNumber(word)) {
      request->numbers.push_back(*number);
    } else {
      err << "vdcread: unknown argument " << word << " (see vdcread --help)\n";
      return false;
    }
  }
  if (request->areaText.empty()) {
    err << "vdcread: no message area given: -A<letter><location>, as vdcimprt takes it"
           " (see vdcread --help)\n";
    return false;
  }
  return true;
}

// Why the location of an area text cannot be a path on this host (a drive letter
// without its mapping, say); empty when it can. The location follows the format
// letter and, for Hudson and Ezycom, the board or area digits.
std::string LocationProblem(const std::string& areaText) {
  size_t at = 1;
  while (at < areaText.size() && at <= 4 && std::isdigit(static_cast<unsigned char>(areaText[at])))
    ++at;
  platform::ResolvedPath resolved = platform::ResolvePath(areaText.substr(at));
  return resolved.error != 0 ? resolved.message : std::string();
}

// What the driver found damaged, said once the output is complete. The text names
// files and fields of the base; it is cleaned like anything else shown.
void ReportDamage(const poster::MessageArea& area, const std::string& areaText, std::ostream& err) {
  if (area.DamageFound().empty()) return;
  err << "vdcread: " << areaText
      << ": the base is damaged: " << shared::ControlCharactersShownAs(area.DamageFound(), '?')
      << "; shown as far as it can be read (run your message base's repair tool)\n";
}

}  // namespace

int RunLister(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ListRequest request;
  if (!Parse(args, &request, err)) return kExitUsage;
  poster::AreaRef area;
  if (!poster::CreateArea(request.areaText, area)) {
    err << "vdcread: " << request.areaText
        << ": no message base of that kind (H Hudson, J JAM, S Squish, E Ezycom, F Fido *.MSG)\n";
    return kExitNoBase;
  }
  return ListArea(*area, request, out, err);
}

int ListArea(poster::MessageArea& area, const ListRequest& request, std::ostream& out,
             std::ostream& err) {
  const std::string& areaText = request.areaText;
  // Nothing is created, repaired, locked or written, and nothing waits for a writer.
  area.SetReadOnly(true);
  // Opening would create a missing base; a lister must leave the disk as it is.
  if (!area.Exists()) {
    const std::string problem = LocationProblem(areaText);
    err << "vdcread: " << areaText << ": no message base there"
        << (problem.empty() ? "" : " (" + problem + ")") << "\n";
    return kExitNoBase;
  }
  if (uint16_t code = area.Open(); code != 0) {
    err << "vdcread: " << areaText
        << ": cannot open the message base: " << poster::AreaErrorText(code, areaText[0]) << "\n";
    ReportDamage(area, areaText, err);
    return kExitNoBase;
  }
  const Bytes bytes = request.raw ? Bytes::kStored : Bytes::kShown;

  int status = kExitShown;
  if (request.all) {
    ShowAllMessages(area, out, bytes);
  } else if (request.numbers.empty()) {
    ListMessages(area, out);
  } else {
    bool first = true;
    for (int32_t number : request.numbers) {
      if (!first) out << '\n';
      first = false;
      if (!ShowMessage(area, number, out, bytes)) {
        out.flush();
        err << "vdcread: " << areaText << ": no message " << number << "\n";
        status = kExitNoMessage;
      }
    }
  }
  out.flush();
  ReportDamage(area, areaText, err);
  area.Close();
  return status;
}

}  // namespace veldc::lister
