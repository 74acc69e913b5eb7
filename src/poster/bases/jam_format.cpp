#include "poster/bases/jam_format.h"

#include <cstring>

#include "poster/crc32.h"
#include "poster/date_time.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster::jam {

bool HasSignature(const uint8_t* bytes) {
  return std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

void EncodeFreshInfo(uint8_t* info, uint32_t created) {
  // Clearing comes first, so the active count and the modification counter start at 0.
  std::memset(info, 0, kInfoSize);
  std::memcpy(info, kSignature, sizeof kSignature);
  shared::PutU32(info + kInfoCreated, created);
  shared::PutU32(info + kInfoPasswordCrc, kNoCrc);
  shared::PutU32(info + kInfoBaseNumber, 1);
}

void StampText::Format(uint32_t written, std::string* date, std::string* time) {
  const int64_t day = written / 86400;
  if (day != day_) {
    const std::string text = FormatDateTime(UnixToDateTime(written), "MM-DD-YY");
    text.copy(date_, sizeof date_);
    day_ = day;
  }
  // Written in place: text built on the stack and copied would wait for its bytes.
  date->resize(sizeof date_);
  std::memcpy(date->data(), date_, sizeof date_);
  const uint32_t minutes = written % 86400 / 60;
  const uint32_t hour = minutes / 60, minute = minutes % 60;
  time->resize(5);
  char* t = time->data();
  t[0] = hour < 10 ? ' ' : static_cast<char>('0' + hour / 10);
  t[1] = static_cast<char>('0' + hour % 10);
  t[2] = ':';
  t[3] = static_cast<char>('0' + minute / 10);
  t[4] = static_cast<char>('0' + minute % 10);
}

}  // namespace veldc::poster::jam

namespace veldc::poster {

uint32_t JamNameCrc(std::string_view text) {
  uint32_t crc = 0xFFFFFFFF;
  for (char c : text) crc = Crc32Update(static_cast<uint8_t>(LowerChar(c)), crc);
  return crc;
}

}  // namespace veldc::poster
