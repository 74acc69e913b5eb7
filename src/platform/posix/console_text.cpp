/*
 * Reports that no descriptor takes characters here, and writes none.
 */
#include "platform/console_text.h"

namespace veldc::platform {

bool TakesCharacters(int) {
  return false;
}

bool WriteCharacters(int, std::string_view, bool) {
  return false;
}

}  // namespace veldc::platform
