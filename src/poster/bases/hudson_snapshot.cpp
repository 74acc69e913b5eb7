/*
 * Walks one board with the driver's search and copies each message found into a plain record, so
 * the caller needs no open base afterwards.
 */
#include "poster/bases/hudson_snapshot.h"

#include "poster/bases/hudson_area.h"

namespace veldc::poster {

bool ReadHudsonBoard(std::string_view location, std::vector<HudsonMessage>* messages) {
  messages->clear();
  auto area = HudsonArea::Make();
  if (!area) return false;
  area->SetLocation(location);
  if (!area->Exists() || area->Open() != 0) return false;
  bool ok = true;
  for (area->FindFrom(1); area->Found(); area->FindNext()) {
    area->ReadHeader();
    area->ReadText();
    // A message that fails to read is still added with whatever the getters return, and the walk
    // goes on; a false result can therefore come with a filled list.
    if (area->ReadError() != 0) ok = false;
    HudsonMessage m;
    m.number = area->GetNumber();
    m.position = area->GetPosition();
    m.board = area->GetBoard();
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
    m.isEcho = area->IsEcho();
    messages->push_back(std::move(m));
  }
  area->Close();
  return ok;
}

}  // namespace veldc::poster
