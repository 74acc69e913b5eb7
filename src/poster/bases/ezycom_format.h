#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Ezycom message base files: one header file and one text file per area in the
// area's subdirectory (AREA1 for areas 1 to 100, AREA2 for 101 to 200, ...), and three
// files in the base directory shared by all areas. All numbers little-endian; strings
// a length byte and their maximum of characters.

namespace veldc::poster::ezycom {

inline constexpr int kMaxArea = 999;      // file names carry three digits
inline constexpr int kAreasPerDir = 100;  // areas per AREAn subdirectory
inline constexpr int kSharedEntries = 1024;

inline constexpr size_t kHeaderSize = 186;
inline constexpr size_t kFastSize = 8;
inline constexpr size_t kCountSize = 2;
inline constexpr size_t kTextMax = 16001;  // the text buffer, closing NUL included
inline constexpr size_t kReadMax = 16000;  // what ReadText loads

// New files are created in lower case; existing ones are found in any case.
inline constexpr const char* kFastFile = "msgfast.bbs";
inline constexpr const char* kExportFile = "msgexprt.bbs";
inline constexpr const char* kCountFile = "msgcount.bbs";
inline constexpr const char* kLastReadFile = "lastcomb.bbs";

// The area's header and text file names: "msgh007.bbs", "msgt007.bbs".
std::string HeaderFileName(int area);
std::string TextFileName(int area);
// The area's subdirectory name: "AREA1" for areas 1 to 100.
std::string AreaDirName(int area);

// Header record.
inline constexpr size_t kHdrReplyTo = 0;
inline constexpr size_t kHdrFirstReply = 2;
inline constexpr size_t kHdrTextOffset = 4;
inline constexpr size_t kHdrTextLength = 8;
inline constexpr size_t kHdrDest = 12;  // zone, net, node, point
inline constexpr size_t kHdrOrig = 20;
inline constexpr size_t kHdrCost = 28;
inline constexpr size_t kHdrMsgAttr = 30;
inline constexpr size_t kHdrNetAttr = 31;
inline constexpr size_t kHdrWritten = 33;
inline constexpr size_t kHdrReceived = 37;
inline constexpr size_t kHdrTo = 41;
inline constexpr size_t kHdrFrom = 77;
inline constexpr size_t kNameMax = 35;
inline constexpr size_t kHdrSubject = 113;
inline constexpr size_t kSubjectMax = 72;
inline constexpr size_t kDateMax = 8;
inline constexpr size_t kTimeMax = 5;

// Message attributes.
inline constexpr uint8_t kMsgDeleted = 0x01;
inline constexpr uint8_t kMsgNetPending = 0x02;
inline constexpr uint8_t kMsgPrivate = 0x08;
inline constexpr uint8_t kMsgReceived = 0x10;
inline constexpr uint8_t kMsgEchoPending = 0x20;
inline constexpr uint8_t kMsgLocal = 0x40;

// Network attributes.
inline constexpr uint8_t kNetKillSent = 0x01;
inline constexpr uint8_t kNetSent = 0x02;
inline constexpr uint8_t kNetFileAttach = 0x04;
inline constexpr uint8_t kNetCrash = 0x08;
inline constexpr uint8_t kNetFileRequest = 0x10;
inline constexpr uint8_t kNetReceiptRequest = 0x20;
inline constexpr uint8_t kNetIsReceipt = 0x80;

// A record of the addressee index.
inline constexpr size_t kFastKey = 0;
inline constexpr size_t kFastArea = 4;
inline constexpr size_t kFastNumber = 6;

struct FastRecord {
  uint32_t key = 0;
  uint16_t area = 0;
  uint16_t number = 0;  // low 16 bits of the message number

  void Encode(uint8_t* record) const;  // kFastSize bytes
  static FastRecord Decode(const uint8_t* record);
  friend bool operator==(const FastRecord&, const FastRecord&) = default;
};

// The index key of an addressee: the CRC-32 register, started at all ones and never
// inverted, over the name in upper case; 0xFFFFFFFF for an empty name.
uint32_t AddresseeKey(const std::string& name);

}  // namespace veldc::poster::ezycom
