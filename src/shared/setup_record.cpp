/*
 * Turns the 1008-byte setup record into named fields and back. Decode keeps the raw bytes in Image
 * and reads the fields out of it; Encode starts from that image and writes the fields over it, so
 * bytes that belong to no field survive a read, change and write. Both go by the one offset table
 * below, so a field must be added or moved in both. ReadSetupFile and WriteSetupFile put file
 * access around the pair. Reading does not validate: a caller runs CheckLockedBps and
 * IsKnownMessageBaseType itself.
 */
#include "shared/setup_record.h"

#include <algorithm>
#include <cctype>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "shared/record_bytes.h"

namespace veldc::shared {
namespace {

// Offsets of the fields in the record.
constexpr size_t kHudsonPath = 0;
constexpr size_t kJamBasePath = 42;
constexpr size_t kDoorDir = 84;
constexpr size_t kSwapDir = 126;
constexpr size_t kLogFileName = 168;
constexpr size_t kActive10Path = 210;
constexpr size_t kActive25Path = 252;
constexpr size_t kRefundFilePath = 294;
// The eight path slots end at 294 + 42 = 336, so bytes 336 to 671 belong to no field and travel
// only in Image, as do those from 936 to the end.
constexpr size_t kSystemName = 672;
constexpr size_t kSysopName = 714;
constexpr size_t kPhoneNumber = 756;
constexpr size_t kPhoneSlot = 27;
constexpr size_t kNetAddress = 783;
constexpr size_t kNetAddressSlot = 20;
constexpr size_t kOptionBits = 803;
constexpr size_t kMessageBaseType = 805;
constexpr size_t kSystemType = 807;
constexpr size_t kLockedBps = 809;
constexpr size_t kLockedBpsSlot = 7;
constexpr size_t kMessageAreaNumber = 816;
// Each paging table is seven 7-byte slots, Sunday first: PagingStart fills 818 to 866, and
// Wednesday (day 3) starts at 818 + 3 * 7 = 839.
constexpr size_t kPagingStart = 818;
constexpr size_t kPagingEnd = 867;
constexpr size_t kPageDuration = 916;
constexpr size_t kMaximumDoorTime = 918;
constexpr size_t kInactivityTimeout = 920;
constexpr size_t kAllowRefund = 922;
constexpr size_t kRefundSurcharge = 924;
constexpr size_t kChatUserFore = 928;
constexpr size_t kChatSysopFore = 930;
constexpr size_t kChatUserBack = 932;
constexpr size_t kChatSysopBack = 934;

}  // namespace

// The fields are read from the zero-filled copy and not from `bytes`, so the fixed offsets stay in
// range however short the input is. Input beyond 1008 bytes is ignored.
SetupRecord SetupRecord::Decode(std::span<const uint8_t> bytes) {
  SetupRecord r;
  std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), r.Image.begin());
  const uint8_t* b = r.Image.data();
  r.HudsonPath = GetText(b + kHudsonPath, kPathSlot);
  r.JamBasePath = GetText(b + kJamBasePath, kPathSlot);
  r.DoorDir = GetText(b + kDoorDir, kPathSlot);
  r.SwapDir = GetText(b + kSwapDir, kPathSlot);
  r.LogFileName = GetText(b + kLogFileName, kPathSlot);
  r.Active10Path = GetText(b + kActive10Path, kPathSlot);
  r.Active25Path = GetText(b + kActive25Path, kPathSlot);
  r.RefundFilePath = GetText(b + kRefundFilePath, kPathSlot);
  r.SystemName = GetText(b + kSystemName, kPathSlot);
  r.SysopName = GetText(b + kSysopName, kPathSlot);
  r.PhoneNumber = GetText(b + kPhoneNumber, kPhoneSlot);
  r.NetAddress = GetText(b + kNetAddress, kNetAddressSlot);
  r.OptionBits = GetU16(b + kOptionBits);
  r.MessageBaseType = GetU16(b + kMessageBaseType);
  r.SystemType = GetU16(b + kSystemType);
  r.LockedBps = GetText(b + kLockedBps, kLockedBpsSlot);
  r.MessageAreaNumber = GetI16(b + kMessageAreaNumber);
  for (size_t day = 0; day < 7; ++day) {
    r.PagingStart[day] = GetText(b + kPagingStart + day * kTimeSlot, kTimeSlot);
    r.PagingEnd[day] = GetText(b + kPagingEnd + day * kTimeSlot, kTimeSlot);
  }
  r.PageDuration = GetI16(b + kPageDuration);
  r.MaximumDoorTime = GetI16(b + kMaximumDoorTime);
  r.InactivityTimeout = GetI16(b + kInactivityTimeout);
  r.AllowRefund = GetI16(b + kAllowRefund);
  r.RefundSurcharge = GetI32(b + kRefundSurcharge);
  r.ChatUserFore = GetI16(b + kChatUserFore);
  r.ChatSysopFore = GetI16(b + kChatSysopFore);
  r.ChatUserBack = GetI16(b + kChatUserBack);
  r.ChatSysopBack = GetI16(b + kChatSysopBack);
  return r;
}

// Image itself is not updated, only the returned copy. Text too long for its slot is cut without
// notice: a 50-character path is stored as its first 41 characters and a NUL.
std::array<uint8_t, SetupRecord::kSize> SetupRecord::Encode() const {
  std::array<uint8_t, kSize> out = Image;
  uint8_t* b = out.data();
  PutText(b + kHudsonPath, kPathSlot, HudsonPath);
  PutText(b + kJamBasePath, kPathSlot, JamBasePath);
  PutText(b + kDoorDir, kPathSlot, DoorDir);
  PutText(b + kSwapDir, kPathSlot, SwapDir);
  PutText(b + kLogFileName, kPathSlot, LogFileName);
  PutText(b + kActive10Path, kPathSlot, Active10Path);
  PutText(b + kActive25Path, kPathSlot, Active25Path);
  PutText(b + kRefundFilePath, kPathSlot, RefundFilePath);
  PutText(b + kSystemName, kPathSlot, SystemName);
  PutText(b + kSysopName, kPathSlot, SysopName);
  PutText(b + kPhoneNumber, kPhoneSlot, PhoneNumber);
  PutText(b + kNetAddress, kNetAddressSlot, NetAddress);
  PutU16(b + kOptionBits, OptionBits);
  PutU16(b + kMessageBaseType, MessageBaseType);
  PutU16(b + kSystemType, SystemType);
  PutText(b + kLockedBps, kLockedBpsSlot, LockedBps);
  PutI16(b + kMessageAreaNumber, MessageAreaNumber);
  for (size_t day = 0; day < 7; ++day) {
    PutText(b + kPagingStart + day * kTimeSlot, kTimeSlot, PagingStart[day]);
    PutText(b + kPagingEnd + day * kTimeSlot, kTimeSlot, PagingEnd[day]);
  }
  PutI16(b + kPageDuration, PageDuration);
  PutI16(b + kMaximumDoorTime, MaximumDoorTime);
  PutI16(b + kInactivityTimeout, InactivityTimeout);
  PutI16(b + kAllowRefund, AllowRefund);
  PutI32(b + kRefundSurcharge, RefundSurcharge);
  PutI16(b + kChatUserFore, ChatUserFore);
  PutI16(b + kChatSysopFore, ChatSysopFore);
  PutI16(b + kChatUserBack, ChatUserBack);
  PutI16(b + kChatSysopBack, ChatSysopBack);
  return out;
}

SetupRecord NewSetupRecord(std::string_view dir) {
  SetupRecord r;  // zero image: every slot, spare ones included, starts with two NULs
  // A host directory (/srv/bbs/door) keeps its own separator; a drive path gets `\`.
  size_t last = dir.find_last_of("\\/");
  // One trailing separator is dropped and the last one found in `dir` is added back: "C:\DOOR"
  // gives "C:\DOOR\", "C:\" stays as it is, and "DOOR", which has none, gets a backslash. An empty
  // `dir` becomes a lone backslash.
  std::string d(dir);
  if (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  d += last == std::string_view::npos ? '\\' : dir[last];
  r.HudsonPath = "";
  r.JamBasePath = d + "CHIT";
  r.DoorDir = d;
  r.SwapDir = "C:\\SWAP\\";
  r.LogFileName = d + "VDC%.LOG";
  r.Active10Path = d + "ACTIVE10.DAT";
  r.Active25Path = d + "ACTIVE25.DAT";
  r.RefundFilePath = "";
  r.SystemName = "Velda BBS!";
  r.SysopName = "Sysop";
  r.PhoneNumber = "000-000-0000";
  r.NetAddress = "1:1/1.0";
  r.OptionBits = 0;
  r.MessageBaseType = kBaseHudson;
  r.SystemType = kSystemRemoteAccess;
  r.LockedBps = "";
  r.MessageAreaNumber = 0;
  r.PagingStart.fill("00:00");
  r.PagingEnd.fill("00:00");
  r.PageDuration = 10;
  r.MaximumDoorTime = 0;
  r.InactivityTimeout = 300;
  r.AllowRefund = 0;
  r.RefundSurcharge = 0;
  r.ChatUserFore = 1;
  r.ChatSysopFore = 2;
  r.ChatUserBack = 0;
  r.ChatSysopBack = 0;
  // Brings Image in line with the fields, as it would be after a Decode. The string fields keep
  // their full length even where the image holds a cut copy.
  r.Image = r.Encode();
  return r;
}

// The check runs over the encoded slot and not over the LockedBps string, because bytes behind the
// text's NUL come from Image. With "9600" the NUL is the fifth byte, and a stray letter in the
// sixth or seventh still clears the slot.
bool CheckLockedBps(SetupRecord& record) {
  std::array<uint8_t, SetupRecord::kSize> image = record.Encode();
  bool bad = false;
  for (size_t i = 0; i < kLockedBpsSlot; ++i) {
    // An unsigned byte keeps the argument of isdigit within 0 to 255; a negative char would be
    // undefined behaviour there.
    uint8_t c = image[kLockedBps + i];
    if (c != 0 && c != ' ' && !std::isdigit(c)) bad = true;
  }
  if (!bad) return false;
  // Clearing the string alone is not enough: Encode would then write just one NUL, and the other
  // six bytes would come back from Image and fail the check again.
  std::fill_n(record.Image.begin() + kLockedBps, kLockedBpsSlot, 0);
  record.LockedBps.clear();
  return true;
}

// `record` is assigned only after both open and read succeed, so on an error it keeps what it
// held.
int ReadSetupFile(std::string_view dosPath, SetupRecord* record) {
  platform::File file;
  int rc = file.Open(dosPath, {platform::Access::kRead, platform::Share::kDenyNone});
  if (rc != 0) return rc;
  // Zeroed beforehand because the count of bytes read is not looked at: whatever a short read does
  // not fill has to be zero already.
  std::array<uint8_t, SetupRecord::kSize> bytes{};
  size_t got = 0;
  rc = file.Read(bytes.data(), bytes.size(), &got);
  if (rc != 0) return rc;
  *record = SetupRecord::Decode(bytes);
  return 0;
}

// The fields are encoded afresh here, so the caller need not bring Image up to date first, and
// `record` stays unchanged.
int WriteSetupFile(std::string_view dosPath, const SetupRecord& record) {
  platform::File file;
  int rc = file.Open(dosPath, {platform::Access::kReadWrite, platform::Share::kDenyWrite,
                               platform::Create::kIfMissing});
  if (rc != 0) return rc;
  std::array<uint8_t, SetupRecord::kSize> bytes = record.Encode();
  rc = file.Write(bytes.data(), bytes.size());
  if (rc != 0) return rc;
  // The result of Close is passed on, so that a failure reported only there is not taken for a
  // completed write.
  return file.Close();
}

// The values look like bits but are compared whole: 3, Hudson and JAM together, is refused.
bool IsKnownMessageBaseType(uint16_t type) {
  return type == 0 || type == kBaseHudson || type == kBaseJam || type == kBaseSquish ||
         type == kBaseEzycom || type == kBaseFido;
}

}  // namespace veldc::shared
