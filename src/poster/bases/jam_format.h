#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The JAM message base files: the header information block, the message header's
// fixed part, subfields, index and last-read records. All numbers little-endian.

namespace veldc::poster::jam {

// Extensions; new files get them in lower case, existing ones are found in any case.
inline constexpr const char* kHeaderExt = ".jhr";
inline constexpr const char* kTextExt = ".jdt";
inline constexpr const char* kIndexExt = ".jdx";
inline constexpr const char* kLastReadExt = ".jlr";
// Written before a save appends anything and removed when the save is complete, so
// that the next writer can undo what a killed one left.
inline constexpr const char* kJournalExt = ".jsv";

inline constexpr uint8_t kSignature[4] = {'J', 'A', 'M', 0};
inline constexpr uint32_t kNoCrc = 0xFFFFFFFF;

// Header information block at the start of the .JHR file.
inline constexpr size_t kInfoSize = 1024;
inline constexpr size_t kInfoCreated = 4;
inline constexpr size_t kInfoModCounter = 8;
inline constexpr size_t kInfoActive = 12;
inline constexpr size_t kInfoPasswordCrc = 16;
inline constexpr size_t kInfoBaseNumber = 20;

// Message header, fixed part.
inline constexpr size_t kFixedSize = 76;
inline constexpr size_t kHdrRevision = 4;
inline constexpr size_t kHdrSubfieldLen = 8;
inline constexpr size_t kHdrTimesRead = 12;
inline constexpr size_t kHdrMsgIdCrc = 16;
inline constexpr size_t kHdrReplyCrc = 20;
inline constexpr size_t kHdrReplyTo = 24;
inline constexpr size_t kHdrFirstReply = 28;
inline constexpr size_t kHdrNextReply = 32;
inline constexpr size_t kHdrDateWritten = 36;
inline constexpr size_t kHdrDateReceived = 40;
inline constexpr size_t kHdrDateProcessed = 44;
inline constexpr size_t kHdrNumber = 48;
inline constexpr size_t kHdrAttribute = 52;
inline constexpr size_t kHdrAttribute2 = 56;
inline constexpr size_t kHdrTextOffset = 60;
inline constexpr size_t kHdrTextLength = 64;
inline constexpr size_t kHdrPasswordCrc = 68;
inline constexpr size_t kHdrCost = 72;

// The subfields of one header: at most this many bytes, heads included.
inline constexpr size_t kSubfieldMax = 4000;
inline constexpr size_t kSubfieldHead = 8;

// Attribute bits.
inline constexpr uint32_t kAttrLocal = 0x00000001;
inline constexpr uint32_t kAttrPrivate = 0x00000004;
inline constexpr uint32_t kAttrReceived = 0x00000008;
inline constexpr uint32_t kAttrSent = 0x00000010;
inline constexpr uint32_t kAttrKillSent = 0x00000020;
inline constexpr uint32_t kAttrCrash = 0x00000100;
inline constexpr uint32_t kAttrFileRequest = 0x00001000;
inline constexpr uint32_t kAttrFileAttach = 0x00002000;
inline constexpr uint32_t kAttrReceiptRequest = 0x00010000;
inline constexpr uint32_t kAttrAuditRequest = 0x00020000;
inline constexpr uint32_t kAttrTypeLocal = 0x00800000;
inline constexpr uint32_t kAttrTypeEcho = 0x01000000;
inline constexpr uint32_t kAttrTypeNet = 0x02000000;
inline constexpr uint32_t kAttrDeleted = 0x80000000;

// Subfield identifiers.
enum Subfield : uint16_t {
  kOrigAddress = 0,
  kDestAddress = 1,
  kSenderName = 2,
  kReceiverName = 3,
  kMsgId = 4,
  kReplyId = 5,
  kSubject = 6,
  kPid = 7,
  kTrace = 8,
  kEnclosedFile = 9,
  kFileRequestSubject = 11,
  kUnknownKludge = 2000,
  kSeenBy = 2001,
  kPath = 2002,
  kFlags = 2003,
};

// Index record (.JDX) and last-read record (.JLR).
inline constexpr size_t kIndexSize = 8;
inline constexpr size_t kIndexCrc = 0;
inline constexpr size_t kIndexOffset = 4;
inline constexpr size_t kLastReadSize = 16;
inline constexpr size_t kLrUserCrc = 0;
inline constexpr size_t kLrUserNumber = 4;
inline constexpr size_t kLrLastRead = 8;
inline constexpr size_t kLrHighRead = 12;

// True when the four bytes are the JAM signature.
bool HasSignature(const uint8_t* bytes);

// A fresh header information block: signature, the creation date, no password, base
// message number 1, everything else zero.
void EncodeFreshInfo(uint8_t* info, uint32_t created);

// When a header was written (seconds since 1970, UTC) as the "MM-DD-YY" date and
// "HH:II" time the readers show, with a blank for the hour's leading zero. The date of
// the last day is kept: headers read one after another mostly share their day.
class StampText {
 public:
  void Format(uint32_t written, std::string* date, std::string* time);

 private:
  int64_t day_ = -1;
  char date_[8] = {};
};

}  // namespace veldc::poster::jam

namespace veldc::poster {

// The CRC JAM keys names by: reflected CRC-32 from 0xFFFFFFFF, not inverted, over the
// text with A to Z in lower case. The empty text gives 0xFFFFFFFF.
uint32_t JamNameCrc(std::string_view text);

}  // namespace veldc::poster
