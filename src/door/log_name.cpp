#include "door/log_name.h"

#include "door/text_format.h"

namespace veldc::door {

std::string LogFileNameFor(std::string_view configured, uint16_t node) {
  if (configured.empty()) return Format("VELDF%d.LOG", node);
  std::string digits = Format("%03d", node);
  std::string out;
  for (char c : configured) {
    if (c == '%')
      out += digits;
    else
      out += c;
  }
  return out;
}

}  // namespace veldc::door
