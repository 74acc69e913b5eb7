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

std::string MessageArea::ReadWrappedLine(uint16_t maxLen) {
  std::string line;
  if (AtTextEnd()) return line;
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
