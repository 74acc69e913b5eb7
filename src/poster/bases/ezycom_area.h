#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "poster/bases/ezycom_format.h"
#include "poster/dos_file.h"
#include "poster/message_area.h"

// The message area driver for the Ezycom message base. The location text is a
// four-digit area number followed by the base directory ("0007/srv/bbs/ezy/"); the
// area's header and text files live in its AREAn subdirectory, the addressee index,
// the export flags and the message counts of all areas in the base directory.
//
// Writers of one area serialise on its text file, opened deny-write inside Save for
// the whole of the save; every append and update happens while it is held. Open
// creates a missing area's files, but not the subdirectory.

namespace veldc::poster {

// Driver codes beyond the DOS ones.
inline constexpr uint16_t kEzycomBadText = 400;       // the text lies outside the text file
inline constexpr uint16_t kEzycomBadArea = 5001;      // area outside 1 to 999
inline constexpr uint16_t kEzycomNoMessage = 5002;    // no message with that number
inline constexpr uint16_t kEzycomBadLastRead = 5003;  // the entry lies outside the user's record
inline constexpr uint16_t kEzycomBadRange = 5004;     // a header names text the text file lacks
inline constexpr uint16_t kEzycomCutHeader = 5005;    // a counted message's header is cut short

// The text of one of the codes above; nullptr for any other code.
const char* EzycomCodeText(uint16_t code);

class EzycomArea : public MessageArea {
 public:
  // Nothing when its records cannot be allocated.
  static std::unique_ptr<EzycomArea> Make();
  ~EzycomArea() override;

  void SetLocation(std::string_view location) override;
  uint16_t Open() override;
  uint16_t Close() override;
  // Makes the area's files and the shared files exist; files already there keep
  // their contents. The two numbers are not used.
  uint16_t Create(uint16_t maxMessages, uint16_t keepDays) override;
  // True when the area number is one the base can hold and the area's header and
  // text files and the base's shared files are there; looks only, so a reader can
  // tell a missing area before Open would create what is missing.
  bool Exists() override;
  void SetDestAddress(const FidoAddress& address) override;
  void SetOrigAddress(const FidoAddress& address) override;
  void SetFrom(std::string_view name) override;
  void SetTo(std::string_view name) override;
  void SetSubject(std::string_view subject) override;
  void SetCost(uint16_t cost) override;
  void SetReplyTo(int32_t number) override;
  void SetFirstReply(int32_t number) override;
  void SetDate(std::string_view date) override;
  void SetTime(std::string_view time) override;
  void SetLocal(bool on) override;
  void SetReceived(bool on) override;
  void SetPrivate(bool on) override;
  void SetCrash(bool on) override;
  void SetKillSent(bool on) override;
  void SetSent(bool on) override;
  void SetFileAttach(bool on) override;
  void SetReceiptRequest(bool on) override;
  void SetAuditRequest(bool on) override;  // not kept by the format
  void SetIsReceipt(bool on) override;
  void SetFileRequest(bool on) override;
  // Characters beyond the 16 001 the text holds are dropped.
  void WriteText(std::string_view text) override;
  void WriteChar(uint8_t c) override;
  void WriteLine(std::string_view text) override;
  uint16_t Save() override;
  uint8_t ReadChar() override;
  // True once the last character of the loaded text has been read.
  bool AtTextEnd() override;
  std::string GetFrom() override;
  std::string GetTo() override;
  std::string GetSubject() override;
  uint16_t GetCost() override;
  std::string GetDate() override;
  std::string GetTime() override;
  int32_t GetReplyTo() override;
  int32_t GetFirstReply() override;
  int32_t GetNumber() override;
  void GetOrigAddress(FidoAddress& address) override;
  void GetDestAddress(FidoAddress& address) override;
  bool IsLocal() override;
  bool IsCrash() override;
  bool IsKillSent() override;
  bool IsSent() override;
  bool IsFileAttach() override;
  bool IsReceiptRequest() override;
  bool IsAuditRequest() override;  // always false
  bool IsReceipt() override;
  bool IsFileRequest() override;
  bool IsReceived() override;
  bool IsPrivate() override;
  bool IsDeleted() override;
  // Echo mail: waiting for export as echomail; net mail: as netmail; local: false.
  bool IsEcho() override;
  // The current message number.
  int32_t GetPosition() override;
  void SetPosition(int32_t position) override;
  void ReadHeader() override;
  void ReadText() override;
  void BeginMessage() override;
  void FindFrom(int32_t number) override;
  void FindNext() override;
  void FindPrevious() override;
  bool Found() override;
  // Messages addressed to the name or alias, neither received nor deleted.
  void FindAddressedFirst(std::string_view name, std::string_view alias) override;
  void FindAddressedNext() override;
  bool AddressedFound() override;
  int32_t GetHighNumber() override;
  void SetMailType(MailType type) override;
  uint16_t GetBoard() override;
  void RewriteHeader() override;
  void Delete() override;
  void SetEcho(bool on) override;
  int32_t CountMessages() override;
  int32_t GetLastRead(int32_t user) override;
  void SetLastRead(int32_t user, int32_t number) override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;

  // The result of the last reading operation (ReadHeader, ReadText, RewriteHeader,
  // Delete, SetLastRead): 0 or a code.
  uint16_t ReadError() const { return error_; }
  const std::string& BaseDirectory() const { return baseDir_; }
  const std::string& AreaDirectory() const { return areaDir_; }
  int Area() const { return area_; }
  std::string HeaderPath() const;
  std::string TextPath() const;
  std::string SharedPath(const char* name) const;
  std::string LastReadPath() const;
  // The stored text offset and length of the current header.
  uint32_t TextOffset() const;
  uint32_t TextLength() const;
  // The whole loaded text of the current message up to its NUL, returns included.
  std::string TextOf();

 private:
  static constexpr size_t kScanRecords = 64;  // headers read at a time by the searches

  explicit EzycomArea(std::unique_ptr<uint8_t[]> text, std::unique_ptr<uint8_t[]> scan);

  void SetMsgAttr(uint8_t bit, bool on);
  void SetNetAttr(uint8_t bit, bool on);
  bool MsgAttr(uint8_t bit) const;
  bool NetAttr(uint8_t bit) const;
  uint32_t HeaderCount();
  bool HasTextAt(int32_t position) const;
  void PackDate();
  uint16_t NextTextOffset(uint32_t headers, int64_t textSize, uint32_t* offset);
  uint16_t AppendMessage(DosFile& writer, uint32_t headers, uint32_t textOffset, int64_t textSize);
  // Open for a reader that only reads: nothing created, locked or waited for, and
  // the damage found noted.
  uint16_t OpenReadOnly();
  void NoteFoundDamage();
  bool UpdateSharedFiles(uint32_t number);
  bool RepairSharedFiles(uint32_t counted, uint32_t headers);
  bool AddressedAt(const uint8_t* header) const;
  void ScanAddressed(uint32_t from);

  std::unique_ptr<uint8_t[]> text_;  // kTextMax bytes
  std::unique_ptr<uint8_t[]> scan_;  // kScanRecords headers
  std::string baseDir_;
  std::string areaDir_;
  int area_ = 0;
  DosFile header_, reader_;
  bool opened_ = false;
  uint16_t error_ = 0;

  uint8_t hdr_[ezycom::kHeaderSize] = {};
  uint32_t textLength_ = 0;  // composing: characters written
  int32_t readPosition_ = 0;
  uint32_t loaded_ = 0;  // bytes of the buffer that hold the current message's text
  bool textEnd_ = true;
  bool endsWithReturn_ = true;
  std::string date_;
  std::string time_;
  MailType mailType_ = MailType::kLocal;
  int32_t current_ = 0;

  bool found_ = false;
  bool addressedFound_ = false;
  std::string searchName_;
  std::string searchAlias_;
};

}  // namespace veldc::poster
