#pragma once

// The BBS's side of a call for end-to-end tests: DORINFO1.DEF and a RemoteAccess 2.x
// EXITINFO.BBS (2363 bytes), written before the door runs and read back after it.

#include <array>
#include <cstdint>
#include <string>

namespace veldc::door::testing {

struct Caller {
  std::string first = "Jane";
  std::string last = "Sample";
  bool ansi = false;
  uint16_t security = 20;
  std::array<uint8_t, 4> flags{0x02, 0x00, 0x10, 0x00};
  int32_t netmailCredit = 10;
  uint16_t group = 1;
  std::string subscriptionDate = "01-31-26";
  int minutes = 45;
  bool remote = true;
};

void WriteDorinfo(const std::string& path, const Caller& caller);
void WriteExitInfo(const std::string& path, const Caller& caller);
// The fields the door may change, as the file holds them now.
Caller ReadExitInfo(const std::string& path);

}  // namespace veldc::door::testing
