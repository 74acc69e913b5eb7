#include "lister/message_lister.h"

#include <cstdio>
#include <ostream>

namespace veldc::lister {
namespace {

// Lines of text are wrapped for an 80-column screen.
constexpr uint16_t kTextWidth = 79;

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string NumberColumn(int32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%5ld", static_cast<long>(number));
  return text;
}

// A name with its address when the message carries one. A zone alone is no address:
// a reader fills in its default zone where the message names none.
std::string WithAddress(std::string name, const poster::FidoAddress& address) {
  if (address.Net != 0 || address.Node != 0 || address.Point != 0)
    name += " (" + poster::AddressText(address) + ")";
  return name;
}

// Hour and minute: a base that keeps the seconds too shows them like the others.
std::string HourAndMinute(poster::MessageArea& area) {
  return area.GetTime().substr(0, 5);
}

// Messages are shown by the number FindFrom takes, so that a number from the list
// picks its message again.
void ListLine(poster::MessageArea& area, std::ostream& out) {
  out << NumberColumn(area.GetNumber()) << "  " << Padded(area.GetDate(), 8) << ' '
      << Padded(HourAndMinute(area), 5) << "  " << Padded(area.GetFrom(), 20) << ' '
      << Padded(area.GetTo(), 20) << ' ' << Padded(area.GetSubject(), 24) << ' ' << FlagWords(area)
      << '\n';
}

// Control lines (^A) are shown as "^A" and the rest, so that they stand out.
void ShowText(poster::MessageArea& area, std::ostream& out) {
  area.ReadText();
  bool continuation = false;
  while (!area.AtTextEnd()) {
    std::string line = area.ReadWrappedLine(kTextWidth);
    if (!continuation && !line.empty() && line[0] == '\x01') line = "^A" + line.substr(1);
    out << line << '\n';
    continuation = area.LastLineWrapped();
  }
}

void ShowCurrent(poster::MessageArea& area, std::ostream& out) {
  poster::FidoAddress orig, dest;
  area.GetOrigAddress(orig);
  area.GetDestAddress(dest);
  out << "Message " << area.GetNumber() << '\n'
      << "From:    " << WithAddress(area.GetFrom(), orig) << '\n'
      << "To:      " << WithAddress(area.GetTo(), dest) << '\n'
      << "Subject: " << area.GetSubject() << '\n'
      << "Date:    " << area.GetDate() << ' ' << HourAndMinute(area) << '\n'
      << "Flags:   " << FlagWords(area) << '\n'
      << std::string(kTextWidth, '-') << '\n';
  ShowText(area, out);
}

}  // namespace

std::string FlagWords(poster::MessageArea& area) {
  const struct {
    bool on;
    const char* word;
  } flags[] = {
      {area.IsPrivate(), "Pvt"},        {area.IsLocal(), "Local"},
      {area.IsReceived(), "Rcvd"},      {area.IsCrash(), "Crash"},
      {area.IsKillSent(), "K/S"},       {area.IsSent(), "Sent"},
      {area.IsFileAttach(), "File"},    {area.IsFileRequest(), "FReq"},
      {area.IsReceiptRequest(), "RRq"}, {area.IsAuditRequest(), "ARq"},
      {area.IsReceipt(), "Rcpt"},       {area.IsEcho(), "Echo"},
      {area.IsDeleted(), "Del"},
  };
  std::string words;
  for (const auto& f : flags) {
    if (!f.on) continue;
    if (!words.empty()) words += ' ';
    words += f.word;
  }
  return words;
}

int ListMessages(poster::MessageArea& area, std::ostream& out) {
  out << "  Msg  Date     Time   " << Padded("From", 20) << ' ' << Padded("To", 20) << ' '
      << Padded("Subject", 24) << " Flags\n";
  int count = 0;
  for (area.FindFrom(1); area.Found(); area.FindNext()) {
    area.ReadHeader();
    ListLine(area, out);
    ++count;
  }
  out << count << (count == 1 ? " message\n" : " messages\n");
  return count;
}

bool ShowMessage(poster::MessageArea& area, int32_t number, std::ostream& out) {
  area.FindFrom(number);
  if (!area.Found()) return false;
  area.ReadHeader();
  if (area.GetNumber() != number) return false;
  ShowCurrent(area, out);
  return true;
}

int ShowAllMessages(poster::MessageArea& area, std::ostream& out) {
  int count = 0;
  for (area.FindFrom(1); area.Found(); area.FindNext()) {
    area.ReadHeader();
    if (count > 0) out << '\n';
    ShowCurrent(area, out);
    ++count;
  }
  return count;
}

}  // namespace veldc::lister
