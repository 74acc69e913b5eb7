#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The Squish message base files: a data file (.sqd) of a base header and linked
// frames, an index (.sqi) of 12-byte entries, and last-read numbers (.sql). Every
// number is little-endian; records are read and written field by field.

namespace veldc::poster::squish {

// File extensions; new files are created in lower case, existing ones found in any case.
inline constexpr const char* kDataExt = ".sqd";
inline constexpr const char* kIndexExt = ".sqi";
inline constexpr const char* kLastReadExt = ".sql";

inline constexpr uint16_t kDefaultHeaderLength = 256;  // a stored 0 means this
inline constexpr uint16_t kMaxHeaderLength = 356;
// Shorter than this, a base header would not even hold its own fields.
inline constexpr uint16_t kMinHeaderLength = 132;
inline constexpr uint16_t kDefaultFrameHeaderSize = 28;  // a stored 0 means this
inline constexpr size_t kFrameHeaderBytes = 28;          // what a frame header holds
inline constexpr size_t kMessageHeaderSize = 238;
inline constexpr size_t kIndexEntrySize = 12;
inline constexpr size_t kMaxText = 34000;
inline constexpr uint32_t kIndexGrowth = 100;
inline constexpr size_t kFreeCacheSize = 500;
inline constexpr size_t kBaseNameSize = 80;
inline constexpr size_t kBaseNameMax = 77;  // characters Create writes into it

inline constexpr uint32_t kFrameId = 0xAFAE4453;
inline constexpr uint16_t kFrameMessage = 0;
inline constexpr uint16_t kFrameFree = 1;

// The writers' lock: byte 0 of the data file.
inline constexpr uint32_t kLockOffset = 0;
inline constexpr uint32_t kLockLength = 1;

// Base header offsets.
inline constexpr size_t kBhLength = 0;
inline constexpr size_t kBhReserved = 2;
inline constexpr size_t kBhNumMsgs = 4;
inline constexpr size_t kBhHighMsg = 8;
inline constexpr size_t kBhKeepMsgs = 12;
inline constexpr size_t kBhHighWater = 16;
inline constexpr size_t kBhNextUid = 20;
inline constexpr size_t kBhBaseName = 24;
inline constexpr size_t kBhFirstFrame = 104;
inline constexpr size_t kBhLastFrame = 108;
inline constexpr size_t kBhFirstFree = 112;
inline constexpr size_t kBhLastFree = 116;
inline constexpr size_t kBhEndFrame = 120;
inline constexpr size_t kBhMaxMsgs = 124;
inline constexpr size_t kBhKeepDays = 128;
inline constexpr size_t kBhFrameHeaderSize = 130;

// Message header offsets.
inline constexpr size_t kMhAttr = 0;
inline constexpr size_t kMhFrom = 4;
inline constexpr size_t kMhTo = 40;
inline constexpr size_t kNameSize = 36;
inline constexpr size_t kNameStored = 35;  // StringToChars length: 34 characters and a NUL
inline constexpr size_t kMhSubject = 76;
inline constexpr size_t kSubjectSize = 72;
inline constexpr size_t kMhOrig = 148;
inline constexpr size_t kMhDest = 156;
inline constexpr size_t kMhDateWritten = 164;
inline constexpr size_t kMhDateArrived = 168;
inline constexpr size_t kMhUtcOffset = 172;
inline constexpr size_t kMhReplyTo = 174;
inline constexpr size_t kMhReplies = 178;
inline constexpr size_t kReplyCount = 9;
inline constexpr size_t kMhUid = 214;
inline constexpr size_t kMhTextDate = 218;
inline constexpr size_t kTextDateSize = 20;

// Message attributes.
inline constexpr uint32_t kAttrPrivate = 0x0001;
inline constexpr uint32_t kAttrCrash = 0x0002;
inline constexpr uint32_t kAttrReceived = 0x0004;
inline constexpr uint32_t kAttrSent = 0x0008;
inline constexpr uint32_t kAttrFileAttach = 0x0010;
inline constexpr uint32_t kAttrKillSent = 0x0080;
inline constexpr uint32_t kAttrLocal = 0x0100;
inline constexpr uint32_t kAttrFileRequest = 0x0800;
inline constexpr uint32_t kAttrReceiptRequest = 0x1000;
inline constexpr uint32_t kAttrIsReceipt = 0x2000;
inline constexpr uint32_t kAttrAuditRequest = 0x4000;
inline constexpr uint32_t kAttrScanned = 0x00010000;

// An index entry's hash has the receiver's hash in its low 31 bits; the top bit
// marks a message that was received, so that personal-mail scans pass over it.
inline constexpr uint32_t kHashReceived = 0x80000000;

struct BaseHeader {
  uint16_t length = kDefaultHeaderLength;  // as stored (0 kept as 0)
  uint32_t numMsgs = 0;
  uint32_t highMsg = 0;
  uint32_t keepMsgs = 0;
  uint32_t highWater = 0;
  uint32_t nextUid = 1;
  uint32_t firstFrame = 0;
  uint32_t lastFrame = 0;
  uint32_t firstFree = 0;
  uint32_t lastFree = 0;
  uint32_t endFrame = kDefaultHeaderLength;
  uint32_t maxMsgs = 0;
  uint16_t keepDays = 0;
  uint16_t frameHeaderSize = kDefaultFrameHeaderSize;  // as stored (0 kept as 0)
  // The whole image as read: the base name and the reserved bytes are kept as they are.
  std::array<uint8_t, kMaxHeaderLength> image{};

  // The length the header takes in the file and the offset of a frame's message header.
  uint32_t EffectiveLength() const { return length == 0 ? kDefaultHeaderLength : length; }
  uint32_t EffectiveFrameHeaderSize() const {
    return frameHeaderSize == 0 ? kDefaultFrameHeaderSize : frameHeaderSize;
  }

  void Decode(const uint8_t* bytes, size_t size);
  // Fills `bytes` (EffectiveLength() of them) from the fields and the kept image.
  void Encode(uint8_t* bytes) const;
};

struct FrameHeader {
  uint32_t id = kFrameId;
  uint32_t next = 0;
  uint32_t prev = 0;
  uint32_t frameLength = 0;    // bytes after the frame header
  uint32_t messageLength = 0;  // message header, control part and text
  uint32_t controlLength = 0;
  uint16_t type = kFrameMessage;
  uint16_t reserved = 0;

  void Decode(const uint8_t* bytes);  // kFrameHeaderBytes
  void Encode(uint8_t* bytes) const;
};

struct IndexEntry {
  uint32_t offset = 0;
  uint32_t uid = 0;
  uint32_t hash = 0;

  void Decode(const uint8_t* bytes);  // kIndexEntrySize
  void Encode(uint8_t* bytes) const;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

// The receiver hash of the index: A to Z lowered, four bits a character, the top
// nibble folded back with a plain or; 31 bits.
uint32_t SquishHash(std::string_view text);

}  // namespace veldc::poster::squish
