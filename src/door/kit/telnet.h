#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Telnet on a socket line: commands and option negotiations from the caller's client
// are taken out of the data (and answered where the client waits for an answer), and
// a 0xFF data byte goes out doubled.

namespace veldc::kit {

class TelnetFilter {
 public:
  TelnetFilter();
  // Splits received bytes into data (appended to *data) and commands; what must be
  // sent back goes to *reply. A command split between two reads is completed later.
  void Receive(std::string_view bytes, std::string* data, std::string* reply);
  // Data for the socket: every 0xFF doubled.
  static std::string Escape(std::string_view bytes);

 private:
  enum State : uint8_t { kData, kCommand, kOption, kSub, kSubCommand } state_ = kData;
  void Negotiate(uint8_t verb, uint8_t option, std::string* reply);
  uint8_t verb_ = 0;
  std::array<bool, 256> weWill_{};
  std::array<bool, 256> theyWill_{};
};

}  // namespace veldc::kit
