#include "shared/money_text.h"

namespace veldc::shared {

std::string DollarsText(int64_t dollars) {
  // The magnitude as unsigned: the lowest value has no positive twin.
  const uint64_t magnitude =
      dollars < 0 ? uint64_t{0} - static_cast<uint64_t>(dollars) : static_cast<uint64_t>(dollars);
  return (dollars < 0 ? "-$" : "$") + std::to_string(magnitude) + ".00";
}

}  // namespace veldc::shared
