/*
 * Drives a read-only JamArea through a JAM base and copies what it finds into a JamSnapshot: the
 * counters first, then the messages the search from number 1 reaches.
 */
#include "poster/bases/jam_snapshot.h"

#include "poster/bases/jam_area.h"

namespace veldc::poster {

bool ReadJamBase(std::string_view location, JamSnapshot* snapshot) {
  *snapshot = JamSnapshot{};
  auto area = JamArea::Make();
  if (!area) return false;
  area->SetLocation(location);
  // A reader: it takes no lock and changes nothing, whatever it finds.
  area->SetReadOnly(true);
  // A failure here leaves the caller the empty snapshot set above, not an older one.
  if (area->Open() != 0) return false;
  bool ok = true;
  snapshot->baseNumber = area->BaseNumber();
  snapshot->active = static_cast<uint32_t>(area->CountMessages());
  snapshot->modCounter = area->ModificationCounter();
  snapshot->highNumber = area->GetHighNumber();
  for (area->FindFrom(1); area->Found(); area->FindNext()) {
    area->ReadHeader();
    // Asked after the header and again after the text; ok never turns true again, so one bad
    // message fails the result while the loop goes on.
    if (area->ReadError() != 0) ok = false;
    area->ReadText();
    JamMessage m;
    m.number = area->GetNumber();
    m.from = area->GetFrom();
    m.to = area->GetTo();
    m.subject = area->GetSubject();
    m.date = area->GetDate();
    m.time = area->GetTime();
    m.controlLines = area->ControlLines();
    m.text = area->StoredText();
    if (area->ReadError() != 0) ok = false;
    area->GetOrigAddress(m.orig);
    area->GetDestAddress(m.dest);
    m.attribute = area->Attribute();
    m.msgIdCrc = area->MsgIdCrc();
    m.replyCrc = area->ReplyCrc();
    snapshot->messages.push_back(std::move(m));
  }
  area->Close();
  return ok;
}

}  // namespace veldc::poster
