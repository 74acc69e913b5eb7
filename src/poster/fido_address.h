#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A FidoNet address: zone:net/node.point.

namespace veldc::poster {

struct FidoAddress {
  int16_t Zone = 0;
  int16_t Net = 0;
  int16_t Node = 0;
  int16_t Point = 0;

  friend bool operator==(const FidoAddress&, const FidoAddress&) = default;
};

// zone:net/node, with .point when the point is not 0.
std::string AddressText(const FidoAddress& address);

// Reads zone:net/node.point, each part optional: a missing zone, net or node comes
// from the defaults, a missing point is 0. False when the zone, net or node text is
// not a number (the result is filled in all the same).
bool ParseAddress(std::string_view text, const FidoAddress& defaults, FidoAddress* result);

}  // namespace veldc::poster
