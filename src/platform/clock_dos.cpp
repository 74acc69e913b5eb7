#include "platform/clock.h"

// DOS packed dates and times, the same on every host.

namespace veldc::platform {

uint16_t DosDate(const LocalTime& t) {
  int year = t.year < 1980 ? 0 : t.year - 1980;
  if (year > 127) year = 127;
  return static_cast<uint16_t>((year << 9) | ((t.month & 0x0F) << 5) | (t.day & 0x1F));
}

uint16_t DosTime(const LocalTime& t) {
  return static_cast<uint16_t>(((t.hour & 0x1F) << 11) | ((t.minute & 0x3F) << 5) |
                               ((t.second / 2) & 0x1F));
}

uint32_t DosDateTime(const LocalTime& t) {
  return (uint32_t{DosDate(t)} << 16) | DosTime(t);
}

LocalTime FromDosDateTime(uint32_t packed) {
  uint16_t date = static_cast<uint16_t>(packed >> 16);
  uint16_t time = static_cast<uint16_t>(packed & 0xFFFF);
  LocalTime t;
  t.year = 1980 + (date >> 9);
  t.month = (date >> 5) & 0x0F;
  t.day = date & 0x1F;
  t.hour = time >> 11;
  t.minute = (time >> 5) & 0x3F;
  t.second = (time & 0x1F) * 2;
  return t;
}

}  // namespace veldc::platform
