#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/kit/drop_text.h"
#include "door/kit/kit.h"

// Readers of the drop-file formats: each fills the KitControl fields its format
// carries and leaves the others alone. False when the file cannot be used (too short
// to hold the caller's name, level and time).

namespace veldc::kit {

// Longest texts kept from a drop file.
constexpr size_t kNameLength = 35;
constexpr size_t kLocationLength = 25;
constexpr size_t kPhoneLength = 15;
constexpr size_t kBbsNameLength = 39;

// Speed of a remote caller whose file names no speed (telnet systems write 0).
constexpr uint32_t kUnknownRemoteBaud = 38400;

// DORINFO lines that did not hold a usable value, for EXITINFO.BBS to fill.
struct DorinfoGaps {
  bool baud = false;
  bool ansi = false;
  bool minutes = false;
};

// The node of a DORINFOx.DEF name: 1-9, 0 for 10, A-Z for 11-36; 0 when it is none.
int DorinfoNode(char x);

// DORINFO1.DEF / DORINFOn.DEF. With `partialOk` (an EXITINFO.BBS is beside it) a short
// file is accepted and *gaps says which values it lacked.
bool ParseDorinfo(const TextDropFile& file, int node, bool partialOk, KitControl* control,
                  DorinfoGaps* gaps);

enum class DoorSysForm { kUnusable, kShort, kLong, kWildcat };
DoorSysForm ClassifyDoorSys(const TextDropFile& file);
bool ParseDoorSys(const TextDropFile& file, KitControl* control);

bool ParseChainTxt(const TextDropFile& file, KitControl* control);
bool ParseSfDoors(const TextDropFile& file, KitControl* control);
bool ParseCallInfo(const TextDropFile& file, KitControl* control);

// The connection DOOR32.SYS names.
struct Door32Line {
  int commType = 0;  // 0 local, 1 serial, 2 telnet socket
  int handle = -1;
};
bool ParseDoor32(const TextDropFile& file, KitControl* control);
Door32Line Door32LineOf(const TextDropFile& file);

// EXITINFO.BBS: the form by file size, reading, and the write-back of the fields the
// form has. The image is the whole file.
DropFileKind ExitInfoKindForSize(int64_t size);  // kDorinfo when the size is below 452
void ParseExitInfo(const std::vector<uint8_t>& image, DropFileKind kind, const DorinfoGaps& gaps,
                   KitControl* control);
// Sets the write-back fields in the image from the control; fields whose value is
// already there are left untouched (so undefined bytes after a text stay as they are).
void PatchExitInfo(DropFileKind kind, const KitControl& control, std::vector<uint8_t>* image);

// The named lines of a text drop file set from the control (DOOR.SYS long forms,
// CHAIN.TXT, SFDOORS.DAT); lines already holding the value are left as they are.
// True when a line changed.
bool PatchTextDropFile(DropFileKind kind, const KitControl& control, TextDropFile* file);

// DOOR.SYS line 25 for a kit date, in the style of the line it replaces; empty when the
// date is empty or unreadable.
std::string DoorSysDate(const std::string& kitDate, std::string_view original);

}  // namespace veldc::kit
