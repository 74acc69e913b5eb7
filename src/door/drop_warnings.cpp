/*
 * Logs a warning when a DORINFO drop file gives a caller name that is one word written twice; drop
 * files of other kinds pass without a message.
 */
#include "door/drop_warnings.h"

#include "door/text_format.h"
#include "shared/ascii.h"

namespace veldc::door {

bool SameWordTwice(std::string_view name) {
  const size_t blank = name.find(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  const std::string_view first = name.substr(0, blank);
  // The rest after the first blank is compared as a whole: "Ann ANN" is a double, "Ann Lee Ann" is
  // not, since "Ann" differs from "Lee Ann".
  const std::string_view last = name.substr(blank + 1);
  return shared::EqualsIgnoringCase(first, last);
}

void WarnOfDropFileNames(DoorContext& ctx) {
  const kit::KitControl& c = ctx.control;
  if (c.DropFileKind != kit::DropFileKind::kDorinfo || !SameWordTwice(c.CallerName)) return;
  ctx.io.Log(
      Format("Warning: the DORINFO drop file names the caller \"%s\", the same word as "
             "first and last name. A BBS that writes the first name twice (ENiGMA\xAB does) "
             "puts every caller of that first name into one account: offer DOOR.SYS or "
             "DOOR32.SYS instead (bbs-setup.md, section ENiGMA\xAB)",
             c.CallerName.c_str()));
}

}  // namespace veldc::door
