#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The Hudson message base files: record sizes, field offsets and attribute bits.
// All numbers little-endian; strings a length byte and their maximum of characters.

namespace veldc::poster::hudson {

inline constexpr int kBoards = 200;

inline constexpr size_t kInfoSize = 406;
inline constexpr size_t kIndexSize = 3;
inline constexpr size_t kToIndexSize = 36;
inline constexpr size_t kHeaderSize = 187;
inline constexpr size_t kBlockSize = 256;
inline constexpr size_t kBlockChars = 255;
inline constexpr size_t kExportEntrySize = 2;
inline constexpr size_t kLastReadSize = 400;

// The writers' lock just past the counter record: byte 406 keeps our own writers
// apart, byte 407 is the one other Hudson programs on the host lock. Both are taken
// as one region so that neither kind can append while the other does.
inline constexpr uint32_t kLockOffset = 406;
inline constexpr uint32_t kLockLength = 2;

// File names; new files are created in lower case, existing ones found in any case.
inline constexpr const char* kInfoFile = "msginfo.bbs";
inline constexpr const char* kIndexFile = "msgidx.bbs";
inline constexpr const char* kToIndexFile = "msgtoidx.bbs";
inline constexpr const char* kHeaderFile = "msghdr.bbs";
inline constexpr const char* kTextFile = "msgtxt.bbs";
inline constexpr const char* kEchoMailFile = "echomail.bbs";
inline constexpr const char* kNetMailFile = "netmail.bbs";
inline constexpr const char* kLastReadFile = "lastread.bbs";

// MSGINFO.BBS
inline constexpr size_t kInfoLow = 0;
inline constexpr size_t kInfoHigh = 2;
inline constexpr size_t kInfoTotal = 4;
inline constexpr size_t kInfoBoards = 6;

// MSGIDX.BBS
inline constexpr size_t kIndexNumber = 0;
inline constexpr size_t kIndexBoard = 2;
inline constexpr uint16_t kDeletedNumber = 0xFFFF;

// MSGHDR.BBS
inline constexpr size_t kHdrNumber = 0;
inline constexpr size_t kHdrReplyTo = 2;
inline constexpr size_t kHdrFirstReply = 4;
inline constexpr size_t kHdrTimesRead = 6;
inline constexpr size_t kHdrStartBlock = 8;
inline constexpr size_t kHdrBlockCount = 10;
inline constexpr size_t kHdrDestNet = 12;
inline constexpr size_t kHdrDestNode = 14;
inline constexpr size_t kHdrOrigNet = 16;
inline constexpr size_t kHdrOrigNode = 18;
inline constexpr size_t kHdrDestZone = 20;
inline constexpr size_t kHdrOrigZone = 21;
inline constexpr size_t kHdrCost = 22;
inline constexpr size_t kHdrMsgAttr = 24;
inline constexpr size_t kHdrNetAttr = 25;
inline constexpr size_t kHdrBoard = 26;
inline constexpr size_t kHdrTime = 27;
inline constexpr size_t kTimeMax = 5;
inline constexpr size_t kHdrDate = 33;
inline constexpr size_t kDateMax = 8;
inline constexpr size_t kHdrTo = 42;
inline constexpr size_t kHdrFrom = 78;
inline constexpr size_t kNameMax = 35;
inline constexpr size_t kHdrSubject = 114;
inline constexpr size_t kSubjectMax = 72;

// Message attributes.
inline constexpr uint8_t kMsgDeleted = 0x01;
inline constexpr uint8_t kMsgNetPending = 0x02;
inline constexpr uint8_t kMsgNetmail = 0x04;
inline constexpr uint8_t kMsgPrivate = 0x08;
inline constexpr uint8_t kMsgReceived = 0x10;
inline constexpr uint8_t kMsgEchoPending = 0x20;
inline constexpr uint8_t kMsgLocal = 0x40;

// Network attributes.
inline constexpr uint8_t kNetKillSent = 0x01;
inline constexpr uint8_t kNetSent = 0x02;
inline constexpr uint8_t kNetFileAttach = 0x04;
inline constexpr uint8_t kNetCrash = 0x08;
inline constexpr uint8_t kNetReceiptRequest = 0x10;
inline constexpr uint8_t kNetAuditRequest = 0x20;
inline constexpr uint8_t kNetIsReceipt = 0x40;
inline constexpr uint8_t kNetFileRequest = 0x80;

// The counter record of MSGINFO.BBS.
struct Counters {
  uint16_t low = 1;
  uint16_t high = 0;
  uint16_t total = 0;
  std::array<uint16_t, kBoards> boards{};  // board 1 first

  void Encode(uint8_t* record) const;  // kInfoSize bytes
  static Counters Decode(const uint8_t* record);
  friend bool operator==(const Counters&, const Counters&) = default;
};

}  // namespace veldc::poster::hudson
