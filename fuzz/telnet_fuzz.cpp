// The telnet decoder, fed the input in the pieces its first byte chooses. Whatever the
// client sent before, data escaped for the line comes back unchanged.
#include <cstdlib>
#include <string>

#include "door/kit/telnet.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 16;
  std::string_view input = veldc::fuzz::AsText(data + 1, size - 1);
  veldc::kit::TelnetFilter filter;
  std::string received;
  std::string reply;
  for (size_t at = 0; at < input.size(); at += piece)
    filter.Receive(input.substr(at, piece), &received, &reply);

  // Twice IAC SE ends whatever the input left open (a command, an option byte still
  // to come, a subnegotiation, an IAC inside one); the line is then back in data.
  std::string settle = "\xFF\xF0\xFF\xF0";
  filter.Receive(settle, &received, &reply);
  std::string after;
  std::string payload(input.substr(0, 64));
  filter.Receive(veldc::kit::TelnetFilter::Escape(payload), &after, &reply);
  if (after != payload) std::abort();
  return 0;
}
