#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// VDCSETUP.CFG: the one 1008-byte configuration record of an installation.

namespace veldc::shared {

// OptionBits
constexpr uint16_t kOptionNoFossil = 0x0001;
constexpr uint16_t kOptionNoPaging = 0x0002;
constexpr uint16_t kOptionNoLogoff = 0x0004;

// MessageBaseType
constexpr uint16_t kBaseHudson = 1;
constexpr uint16_t kBaseJam = 2;
constexpr uint16_t kBaseSquish = 4;
constexpr uint16_t kBaseEzycom = 8;
// A directory of *.MSG files, named by HudsonPath.
constexpr uint16_t kBaseFido = 16;
// One of the values above, or 0 (no bit set, taken as Hudson). Any other value is a
// damaged record: a guessed format letter would post into the wrong kind of base.
bool IsKnownMessageBaseType(uint16_t type);

// SystemType
constexpr uint16_t kSystemRemoteAccess = 1;
constexpr uint16_t kSystemProBoard = 2;
constexpr uint16_t kSystemOthers = 0x8000;

struct SetupRecord {
  static constexpr size_t kSize = 1008;
  static constexpr size_t kPathSlot = 42;
  static constexpr size_t kTimeSlot = 7;

  std::string HudsonPath;
  std::string JamBasePath;
  std::string DoorDir;
  std::string SwapDir;
  std::string LogFileName;
  std::string Active10Path;
  std::string Active25Path;
  std::string RefundFilePath;
  std::string SystemName;
  std::string SysopName;
  std::string PhoneNumber;
  std::string NetAddress;
  uint16_t OptionBits = 0;
  uint16_t MessageBaseType = 0;
  uint16_t SystemType = 0;
  std::string LockedBps;
  int16_t MessageAreaNumber = 0;
  std::array<std::string, 7> PagingStart;  // Sunday first
  std::array<std::string, 7> PagingEnd;
  int16_t PageDuration = 0;
  int16_t MaximumDoorTime = 0;
  int16_t InactivityTimeout = 0;
  int16_t AllowRefund = 0;
  int32_t RefundSurcharge = 0;
  int16_t ChatUserFore = 0;
  int16_t ChatSysopFore = 0;
  int16_t ChatUserBack = 0;
  int16_t ChatSysopBack = 0;

  // The record as last read or written: every byte no field covers (the spare path
  // slots, the reserved tail, what follows a text's NUL) is carried from here.
  std::array<uint8_t, kSize> Image{};

  // The record from the bytes of the file; a short image leaves the rest zero.
  static SetupRecord Decode(std::span<const uint8_t> bytes);
  // The fields written over the carried image.
  std::array<uint8_t, kSize> Encode() const;
};

// A new record as the setup utility creates it, with `dir` for every "%s" (joined with
// the separator `dir` is written with: a root such as "C:\" or "/" gets no second one).
SetupRecord NewSetupRecord(std::string_view dir);

// The load check on LockedBps: any of its 7 bytes other than NUL, blank or a decimal
// digit clears all 7. True when it cleared them.
bool CheckLockedBps(SetupRecord& record);

// Reads the record from the file (read-only, deny-none sharing). 0, or the DOS code of
// the failing open or read. A short file gives zeros for the missing bytes.
int ReadSetupFile(std::string_view dosPath, SetupRecord* record);

// Writes the whole record at offset 0, creating the file when it is missing.
int WriteSetupFile(std::string_view dosPath, const SetupRecord& record);

}  // namespace veldc::shared
