#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

// The stored-message layout of a *.MSG area: one file per message, named after its
// number, holding a 190-byte header and then the text. Numbers are little-endian;
// texts are NUL-terminated in fixed slots.

namespace veldc::poster::fido {

inline constexpr size_t kHeaderSize = 190;

inline constexpr size_t kFrom = 0;
inline constexpr size_t kTo = 36;
inline constexpr size_t kSubject = 72;
inline constexpr size_t kDateText = 144;
inline constexpr size_t kTimeText = 155;  // inside the date slot, after "DD Mon YY  "
inline constexpr size_t kTimesRead = 164;
inline constexpr size_t kDestNode = 166;
inline constexpr size_t kOrigNode = 168;
inline constexpr size_t kCost = 170;
inline constexpr size_t kOrigNet = 172;
inline constexpr size_t kDestNet = 174;
inline constexpr size_t kDateWritten = 176;  // DOS date word, then DOS time word
inline constexpr size_t kDateArrived = 180;  // the same
inline constexpr size_t kReplyTo = 184;
inline constexpr size_t kAttribute = 186;
inline constexpr size_t kNextReply = 188;

inline constexpr size_t kNameSlot = 36;  // 35 characters and a NUL
inline constexpr size_t kSubjectSlot = 72;
inline constexpr size_t kDateSlot = 20;

// Attribute word bits.
inline constexpr uint16_t kPrivate = 0x0001;
inline constexpr uint16_t kCrash = 0x0002;
inline constexpr uint16_t kReceived = 0x0004;
inline constexpr uint16_t kSent = 0x0008;
inline constexpr uint16_t kFileAttach = 0x0010;
inline constexpr uint16_t kKillSent = 0x0080;
inline constexpr uint16_t kLocal = 0x0100;
inline constexpr uint16_t kFileRequest = 0x0800;
inline constexpr uint16_t kReceiptRequest = 0x1000;
inline constexpr uint16_t kIsReceipt = 0x2000;
inline constexpr uint16_t kAuditRequest = 0x4000;

// Message numbers are 16 bits wide in the header's reply links.
inline constexpr int32_t kHighestNumber = 65535;

// New files get lower-case names, which the Linux mail tools expect; existing ones
// are found in any case.
inline constexpr const char* kMessagePattern = "*.msg";
inline constexpr const char* kLastReadFile = "lastread";

// "n.msg".
std::string MessageFileName(int32_t number);
// The number of a message file name ("12.MSG" gives 12, in any case); false for a
// name that is not a number followed by ".msg".
bool MessageNumberOf(std::string_view fileName, int32_t* number);

// The DOS open mode of a composer's temporary file: read-write, denying all others.
inline constexpr uint8_t kComposeMode = 0x12;
// A composer's temporary file: exactly eight upper-case hex digits, no extension, the
// form the unique-name service gives.
bool IsComposerFileName(std::string_view fileName);
// A composer's file this long untouched, and held by nobody, is a killed composer's.
inline constexpr int64_t kDeadComposerSeconds = 600;

// The highest number a post gave, kept with what the directory's own entry said right
// after that post, so that the next post can take the number without listing a
// directory that has not changed since. The records live in one file of the cache
// directory, a slot for each directory (found by its device and inode), away from the
// messages; losing one costs only one listing.
inline constexpr const char* kHighestFile = "msghigh.dat";
inline constexpr size_t kHighestRecordSize = 64;
inline constexpr size_t kHighestSlots = 64;
// A record descends from a listing no older than this, so that a killed composer's file
// that no change of the directory showed is still swept in time.
inline constexpr int64_t kHighestTrustSeconds = 3600;

struct HighestRecord {
  platform::ChangeStamp directory;
  int32_t highest = 1;
  int64_t listedAt = 0;  // when the listing it descends from was made, seconds since 1970
};

void EncodeHighestRecord(const HighestRecord& record, uint8_t* bytes);
// False when the bytes are not a whole, undamaged record.
bool DecodeHighestRecord(const uint8_t* bytes, HighestRecord* record);
// Where the record of the directory `stamp` names lies in the file.
uint32_t HighestSlotOffset(const platform::ChangeStamp& stamp);

// "DD Mon YY  " from "MM-DD-YY" (11 characters).
std::string DateSlotText(std::string_view date);
// The "MM-DD-YY" date and "HH:MM" time of a header's date text, written either as
// "DD Mon YY  HH:MM:SS" or as "Www DD Mon YY HH:MM"; false when it is neither.
bool ParseDateText(std::string_view text, std::string* date, std::string* time);

}  // namespace veldc::poster::fido
