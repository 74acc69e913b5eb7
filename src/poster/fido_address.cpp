/*
 * Converts between FidoAddress values and their text. ParseAddress takes the zone off at the colon
 * and the net at the slash, then the point off the end at the dot, so that what remains is the
 * node. One flag gathers failures from zone, net and node while the parse runs on to the end.
 */
#include "poster/fido_address.h"

#include "poster/text_utils.h"

namespace veldc::poster {
namespace {

// Reads one part of an address, noting a text that is not a number.
int16_t AddressPart(std::string_view text, bool* failed) {
  int32_t n = 0;
  if (!TryParseNumber(text, &n)) *failed = true;
  return static_cast<int16_t>(n);
}

}  // namespace

std::string AddressText(const FidoAddress& a) {
  std::string out =
      std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node);
  if (a.Point != 0) out += "." + std::to_string(a.Point);
  return out;
}

bool ParseAddress(std::string_view text, const FidoAddress& defaults, FidoAddress* result) {
  std::string rest = TrimBoth(UpperCase(text), ' ');
  bool failed = false;
  FidoAddress out;

  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    out.Zone = AddressPart(TrimBoth(rest.substr(0, colon), ' '), &failed);
    rest = rest.substr(colon + 1);
  } else {
    out.Zone = defaults.Zone;
  }

  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    out.Net = AddressPart(TrimBoth(rest.substr(0, slash), ' '), &failed);
    rest = rest.substr(slash + 1);
  } else {
    out.Net = defaults.Net;
  }

  size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    // A point that is not a number leaves the verdict alone, unlike the other parts.
    out.Point = static_cast<int16_t>(ParseNumber(rest.substr(dot + 1)));
    rest = rest.substr(0, dot);
  }

  rest = TrimBoth(rest, ' ');
  // With defaults 2:280/0, "464.5" gives 2:280/464.5, and ".5" keeps the default node 0.
  out.Node = rest.empty() ? defaults.Node : AddressPart(rest, &failed);

  *result = out;
  return !failed;
}

}  // namespace veldc::poster
