/*
 * Supplies what a driver may leave alone: neutral answers for features a base lacks, and a few
 * operations built on the driver's own virtual methods. Reading wrapped text draws on ReadChar,
 * AtTextEnd and the text position, and carries lastLineWrapped_ from one call to the next. Header
 * summaries are put together from the getters.
 */
#include "poster/message_area.h"

namespace veldc::poster {

MessageArea::~MessageArea() = default;

bool MessageArea::Exists() {
  return false;
}
bool MessageArea::Lock() {
  return true;
}
bool MessageArea::Unlock() {
  return true;
}
void MessageArea::SetCost(uint16_t) {}
void MessageArea::WriteKludge(std::string_view line) {
  WriteLine(line);
}
bool MessageArea::LastLineWrapped() {
  return lastLineWrapped_;
}
uint16_t MessageArea::GetCost() {
  return 0;
}
int32_t MessageArea::GetNextReply() {
  return 0;
}
void MessageArea::SetNextReply(int32_t) {}

void MessageArea::NoteDamage(std::string_view what) {
  if (!damage_.empty()) damage_ += "; ";
  damage_ += what;
}
void MessageArea::SetEcho(bool) {}
int32_t MessageArea::GetDisplayNumber() {
  return GetNumber();
}

// The getters return strings by value, so the texts are stored in held before the views are set on
// them. The views point into this very object: a copied summary would still refer to the
// original's strings.
void MessageArea::Summarize(HeaderSummary& s) {
  s.number = GetNumber();
  s.held[0] = GetFrom();
  s.held[1] = GetTo();
  s.held[2] = GetSubject();
  s.held[3] = GetDate();
  s.held[4] = GetTime();
  s.from = s.held[0];
  s.to = s.held[1];
  s.subject = s.held[2];
  s.date = s.held[3];
  s.time = s.held[4];
  s.flags = FlagsFromGetters();
}

// Calls through these member pointers are virtual, so each reaches the driver's own getter.
uint16_t MessageArea::FlagsFromGetters() {
  static constexpr struct {
    bool (MessageArea::*isSet)();
    uint16_t bit;
  } kFlags[] = {
      {&MessageArea::IsPrivate, kFlagPrivate},
      {&MessageArea::IsLocal, kFlagLocal},
      {&MessageArea::IsReceived, kFlagReceived},
      {&MessageArea::IsCrash, kFlagCrash},
      {&MessageArea::IsKillSent, kFlagKillSent},
      {&MessageArea::IsSent, kFlagSent},
      {&MessageArea::IsFileAttach, kFlagFileAttach},
      {&MessageArea::IsFileRequest, kFlagFileRequest},
      {&MessageArea::IsReceiptRequest, kFlagReceiptRequest},
      {&MessageArea::IsAuditRequest, kFlagAuditRequest},
      {&MessageArea::IsReceipt, kFlagReceipt},
      {&MessageArea::IsEcho, kFlagEcho},
      {&MessageArea::IsDeleted, kFlagDeleted},
  };
  uint16_t set = 0;
  for (const auto& f : kFlags)
    if ((this->*f.isSet)()) set = static_cast<uint16_t>(set | f.bit);
  return set;
}

// With maxLen 10, "hello world foo" fills up as "hello worl", is cut back to "hello " and the next
// call starts at "world". A maxLen of 0 consumes nothing, so a loop until AtTextEnd would not
// finish.
std::string MessageArea::ReadWrappedLine(uint16_t maxLen) {
  std::string line;
  if (AtTextEnd()) return line;
  // Read before the flag is overwritten: it tells whether this line continues a wrapped one.
  bool continuing = lastLineWrapped_;
  lastLineWrapped_ = true;
  bool sawReturn = false;
  size_t breakLength = 0;  // 0: no blank to break at yet
  int32_t breakPosition = 0;
  while (line.size() < maxLen && !sawReturn && !AtTextEnd()) {
    uint8_t c = ReadChar();
    switch (c) {
      case 0:
      case 10:
      case 141:
        break;
      case 13:
        sawReturn = true;
        lastLineWrapped_ = false;
        break;
      case ' ':
        // The blank a wrapped line was broken at does not start the next line.
        if (line.empty() && continuing) {
          continuing = false;
          break;
        }
        line += ' ';
        // Both marks lie just past the blank, so it stays on this line and is not read again.
        breakLength = line.size();
        breakPosition = GetTextPosition();
        break;
      default:
        line += static_cast<char>(c);
        break;
    }
  }
  if (sawReturn || AtTextEnd() || line.size() < maxLen) return line;
  // The line is full: break after its last blank and read on from there.
  if (breakLength != 0) {
    line.resize(breakLength);
    SetTextPosition(breakPosition);
  }
  return line;
}

}  // namespace veldc::poster
