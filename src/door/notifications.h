#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_context.h"

// Telling the sysop and the caller about a purchase through the message poster.

namespace veldc::door {

// The program VELDC_POSTER names, else the poster's host path (vdcimprt, VDCIMPRT or
// VDCIMPRT.EXE in the door directory or on PATH); empty when there is none.
std::string FindPoster(std::string_view doorDir);
// FindPoster in the door directory; when there is none the log says so.
std::string PosterOrLog(DoorContext& ctx);

// The message text file of a node, in the door directory: VELDCHIT.007 on node 7.
// Each node has its own, so that two nodes posting at once never share one.
std::string MessageTextFileName(uint16_t node);

enum class Recipient { kSysop, kCaller };

// Writes the notice for the recipient (from SYSOP.MSG or UPGRADED.MSG, else the
// built-in text) into the node's message text file and has the poster post it.
// A text that was not posted stays in the file.
void Notify(DoorContext& ctx, const std::string& poster, Recipient recipient);

// Posts the purchase messages to the sysop, then to the caller.
void NotifyAfterPurchase(DoorContext& ctx, const std::string& poster);

}  // namespace veldc::door
