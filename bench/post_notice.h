#pragma once

// The notice the door posts after a purchase, composed the way vdcimprt composes it,
// for the benchmarks that post one message into a base.

#include "poster/message_area.h"

namespace veldc::poster::bench {

inline void ComposeNotice(MessageArea& area) {
  area.BeginMessage();
  area.WriteLine(" User John Q Caller now has following access privilages");
  area.WriteLine("");
  area.WriteLine("      Security Level: 30");
  area.WriteLine("            Flags A :XX--X---");
  area.WriteLine("     NetMail Credits: 100");
  area.SetFrom("Sysop");
  area.SetTo("John Q Sysop");
  area.SetSubject("Access Upgraded");
  area.SetPrivate(true);
  area.SetDate("06-01-95");
  area.SetTime("12:34:56");
  area.SetLocal(true);
  area.SetEcho(true);
  area.SetOrigAddress({});
  area.SetDestAddress({});
}

}  // namespace veldc::poster::bench
