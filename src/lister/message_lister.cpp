#include "lister/message_lister.h"

#include <iterator>
#include <ostream>

#include "lister/list_line.h"
#include "shared/caller_text.h"

namespace veldc::lister {
namespace {

// Lines of text are wrapped for an 80-column screen.
constexpr uint16_t kTextWidth = 79;

// A name with its address when the message carries one. A zone alone is no address:
// a reader fills in its default zone where the message names none.
std::string WithAddress(std::string name, const poster::FidoAddress& address) {
  if (address.Net != 0 || address.Node != 0 || address.Point != 0)
    name += " (" + poster::AddressText(address) + ")";
  return name;
}

// Hour and minute: a base that keeps the seconds too shows them like the others.
std::string HourAndMinute(poster::MessageArea& area) {
  std::string time = area.GetTime();
  if (time.size() > 5) time.resize(5);
  return time;
}

// The list goes out in pieces of about this size rather than a write per line.
constexpr size_t kListBuffer = 64 * 1024;

struct Flag {
  uint16_t bit;      // of poster::HeaderFlag
  const char* word;  // in a message's header
  char letter;       // in the list
};

constexpr Flag kFlags[] = {
    {poster::kFlagPrivate, "Pvt", 'P'},        {poster::kFlagLocal, "Local", 'L'},
    {poster::kFlagReceived, "Rcvd", 'R'},      {poster::kFlagCrash, "Crash", 'C'},
    {poster::kFlagKillSent, "K/S", 'K'},       {poster::kFlagSent, "Sent", 'S'},
    {poster::kFlagFileAttach, "File", 'A'},    {poster::kFlagFileRequest, "FReq", 'F'},
    {poster::kFlagReceiptRequest, "RRq", 'Q'}, {poster::kFlagAuditRequest, "ARq", 'U'},
    {poster::kFlagReceipt, "Rcpt", 'T'},       {poster::kFlagEcho, "Echo", 'E'},
    {poster::kFlagDeleted, "Del", 'D'},
};

// The letters of the flags set, into `letters` (room for every flag); their count.
size_t Letters(uint16_t flags, char* letters) {
  size_t count = 0;
  for (const Flag& f : kFlags)
    if ((flags & f.bit) != 0) letters[count++] = f.letter;
  return count;
}

// Messages are shown by the number FindFrom takes, so that a number from the list
// picks its message again. `summary` is reused from line to line.
void ListCurrent(poster::MessageArea& area, poster::HeaderSummary& summary, std::string* list) {
  area.Summarize(summary);
  char letters[std::size(kFlags)];
  const ListFields fields = {summary.number,
                             summary.date,
                             summary.time,
                             summary.from,
                             summary.to,
                             summary.subject,
                             {letters, Letters(summary.flags, letters)}};
  AppendListLine(fields, list);
  list->push_back('\n');
}

// A header field stays on its line: a CR or LF in it would start a fake one.
std::string Field(std::string text, Bytes bytes) {
  return bytes == Bytes::kStored ? text : shared::ControlCharactersShownAs(text, '?', "\t");
}

// Control lines (^A) are shown as "^A" and the rest, so that they stand out.
void ShowText(poster::MessageArea& area, std::ostream& out, Bytes bytes) {
  area.ReadText();
  bool continuation = false;
  while (!area.AtTextEnd()) {
    std::string line = area.ReadWrappedLine(kTextWidth);
    if (bytes == Bytes::kShown) {
      if (!continuation && !line.empty() && line[0] == '\x01') line = "^A" + line.substr(1);
      line = shared::ControlCharactersShownAs(line, '?', "\r\n\t");
    }
    out << line << '\n';
    continuation = area.LastLineWrapped();
  }
}

void ShowCurrent(poster::MessageArea& area, std::ostream& out, Bytes bytes) {
  poster::FidoAddress orig, dest;
  area.GetOrigAddress(orig);
  area.GetDestAddress(dest);
  out << "Message " << area.GetNumber() << '\n'
      << "From:    " << Field(WithAddress(area.GetFrom(), orig), bytes) << '\n'
      << "To:      " << Field(WithAddress(area.GetTo(), dest), bytes) << '\n'
      << "Subject: " << Field(area.GetSubject(), bytes) << '\n'
      << "Date:    " << Field(area.GetDate() + ' ' + HourAndMinute(area), bytes) << '\n'
      << "Flags:   " << FlagWords(area) << '\n'
      << std::string(kTextWidth, '-') << '\n';
  ShowText(area, out, bytes);
}

}  // namespace

std::string FlagWords(poster::MessageArea& area) {
  const uint16_t flags = area.FlagsFromGetters();
  std::string words;
  for (const Flag& f : kFlags) {
    if ((flags & f.bit) == 0) continue;
    if (!words.empty()) words += ' ';
    words += f.word;
  }
  return words;
}

std::string FlagLetters(poster::MessageArea& area) {
  char letters[std::size(kFlags)];
  return std::string(letters, Letters(area.FlagsFromGetters(), letters));
}

int ListMessages(poster::MessageArea& area, std::ostream& out) {
  std::string list = ListHeading() + '\n';
  list.reserve(kListBuffer + 2 * kListLineWidth);
  poster::HeaderSummary summary;
  int count = 0;
  for (area.FindFrom(1); area.Found(); area.FindNext()) {
    area.ReadHeader();
    ListCurrent(area, summary, &list);
    ++count;
    if (list.size() >= kListBuffer) {
      out.write(list.data(), static_cast<std::streamsize>(list.size()));
      list.clear();
    }
  }
  list += std::to_string(count);
  list += count == 1 ? " message\n" : " messages\n";
  out.write(list.data(), static_cast<std::streamsize>(list.size()));
  return count;
}

bool ShowMessage(poster::MessageArea& area, int32_t number, std::ostream& out, Bytes bytes) {
  area.FindFrom(number);
  if (!area.Found()) return false;
  area.ReadHeader();
  if (area.GetNumber() != number) return false;
  ShowCurrent(area, out, bytes);
  return true;
}

int ShowAllMessages(poster::MessageArea& area, std::ostream& out, Bytes bytes) {
  int count = 0;
  for (area.FindFrom(1); area.Found(); area.FindNext()) {
    area.ReadHeader();
    if (count > 0) out << '\n';
    ShowCurrent(area, out, bytes);
    ++count;
  }
  return count;
}

}  // namespace veldc::lister
