/*
 * Walks an Ezycom area from message 1 upward with the driver's find and read calls and copies each
 * message into a plain record that outlives the driver. A message that cannot be read makes the
 * result false but does not stop the walk.
 */
#include "poster/bases/ezycom_snapshot.h"

#include "poster/bases/ezycom_area.h"
#include "poster/file_ops.h"

namespace veldc::poster {

bool ReadEzycomArea(std::string_view location, std::vector<EzycomMessage>* messages) {
  messages->clear();
  auto area = EzycomArea::Make();
  if (!area) return false;
  area->SetLocation(location);
  if (!FileExists(area->HeaderPath()) || area->Open() != 0) return false;
  bool ok = true;
  for (area->FindFrom(1); area->Found(); area->FindNext()) {
    area->ReadHeader();
    // The text is tried only after a good header. A failed message is still appended below, so the
    // list can hold entries when the result is false.
    if (area->ReadError() == 0) area->ReadText();
    if (area->ReadError() != 0) ok = false;
    EzycomMessage m;
    m.number = area->GetNumber();
    m.textOffset = area->TextOffset();
    m.textLength = area->TextLength();
    m.from = area->GetFrom();
    m.to = area->GetTo();
    m.subject = area->GetSubject();
    m.date = area->GetDate();
    m.time = area->GetTime();
    m.text = area->TextOf();
    area->GetOrigAddress(m.orig);
    area->GetDestAddress(m.dest);
    m.isPrivate = area->IsPrivate();
    m.isLocal = area->IsLocal();
    m.isReceived = area->IsReceived();
    m.isDeleted = area->IsDeleted();
    messages->push_back(std::move(m));
  }
  area->Close();
  return ok;
}

}  // namespace veldc::poster
