#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "poster/bases/jam_format.h"
#include "poster/dos_file.h"
#include "poster/message_area.h"

// The message area driver for JAM bases: a header file (.JHR) starting with the
// header information block, a text file (.JDT), an index (.JDX) with one record per
// message number and last-read records (.JLR). The location text is the path and base
// name of the files without an extension ("/srv/bbs/msg/general"). Open never
// creates a base; Save appends one message under the lock on byte 0 of the .JHR file.

namespace veldc::poster {

// Driver codes beyond the DOS ones.
inline constexpr uint16_t kJamFull = 99;        // an offset would pass the files' 4 GB limit
inline constexpr uint16_t kJamNotJam = 5000;    // the header file holds no JAM base
inline constexpr uint16_t kJamNoHeader = 5001;  // no stored header at the current message
// Damage inside what the base had committed: the post is refused, nothing is changed.
inline constexpr uint16_t kJamTextCut = 5002;        // the .JDT file ends inside a message's text
inline constexpr uint16_t kJamHeaderDamaged = 5003;  // a stored header is not whole
inline constexpr uint16_t kJamIndexDamaged = 5004;   // an index record names no header
inline constexpr uint16_t kJamStrayHeader = 5005;    // a header numbered past the index's end

// The text of one of the codes above; nullptr for any other code.
const char* JamCodeText(uint16_t code);

class JamArea : public MessageArea {
 public:
  static constexpr size_t kLocationMax = 124;
  static constexpr size_t kNameMax = 65;
  static constexpr size_t kSubjectMax = 100;
  static constexpr size_t kTextBuffer = 4000;
  static constexpr size_t kCopyBlock = 4001;
  static constexpr size_t kIndexCache = 500;
  static constexpr size_t kKludgeMax = 2000;
  static constexpr size_t kSearchNameMax = 35;
  static constexpr size_t kLastReadBatch = 100;

  // Nothing when its records cannot be allocated.
  static std::unique_ptr<JamArea> Make();
  ~JamArea() override;

  void SetLocation(std::string_view location) override;
  // 0; 2 when the .JHR file is missing (nothing is created), 5000 when it is no JAM
  // base, else the DOS code of the first file that failed. A base that has no text
  // file yet (as mail editors make an empty one) gets it, under the lock. Read-only,
  // every file is opened for reading at one attempt and a damaged base opens as far
  // as it can be read, with DamageFound saying what is wrong.
  uint16_t Open() override;
  uint16_t Close() override;
  // A new empty base; 80 when the .JHR file already holds something (it is left alone).
  uint16_t Create(uint16_t maxMessages, uint16_t keepDays) override;
  // True when the .JHR file is there.
  bool Exists() override;
  // Takes the lock on byte 0 of the .JHR file (nested calls count) and reloads the
  // header information block; false when read-only.
  bool Lock() override;
  // The last Unlock writes the block back when it changed and releases the lock; false
  // when either failed.
  bool Unlock() override;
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
  void SetAuditRequest(bool on) override;
  // The format has no such bit: nothing changes.
  void SetIsReceipt(bool on) override;
  void SetFileRequest(bool on) override;
  void WriteText(std::string_view text) override;
  void WriteChar(uint8_t c) override;
  void WriteLine(std::string_view text) override;
  // A control line becomes a subfield (INTL, TOPT and FMPT lines are dropped).
  void WriteKludge(std::string_view line) override;
  // 0; 5 when the lock could not be taken (or the base is open read-only); 5002 to
  // 5005 when the base is damaged where the new message would go (nothing changed);
  // else the code of the first failing step, after which the base is as it was before
  // the Save. A release of the lock that fails after the message is in does not undo
  // it: UnlockError says so.
  uint16_t Save() override;
  uint8_t ReadChar() override;
  bool AtTextEnd() override;
  std::string GetFrom() override;
  std::string GetTo() override;
  std::string GetSubject() override;
  uint16_t GetCost() override;
  std::string GetDate() override;
  std::string GetTime() override;
  int32_t GetReplyTo() override;
  int32_t GetFirstReply() override;
  int32_t GetNextReply() override;
  void SetNextReply(int32_t number) override;
  int32_t GetNumber() override;
  void GetOrigAddress(FidoAddress& address) override;
  void GetDestAddress(FidoAddress& address) override;
  bool IsLocal() override;
  bool IsCrash() override;
  bool IsKillSent() override;
  bool IsSent() override;
  bool IsFileAttach() override;
  bool IsReceiptRequest() override;
  bool IsAuditRequest() override;
  // Always false.
  bool IsReceipt() override;
  bool IsFileRequest() override;
  bool IsReceived() override;
  bool IsPrivate() override;
  bool IsDeleted() override;
  // Always true.
  bool IsEcho() override;
  // Views of the fields as the header's read left them.
  void Summarize(HeaderSummary& summary) override;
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
  void FindAddressedFirst(std::string_view name, std::string_view alias) override;
  void FindAddressedNext() override;
  bool AddressedFound() override;
  // Index records + base message number - 1.
  int32_t GetHighNumber() override;
  void SetMailType(MailType type) override;
  // 0: JAM has no boards.
  uint16_t GetBoard() override;
  void RewriteHeader() override;
  void Delete() override;
  // The active-messages counter as last read.
  int32_t CountMessages() override;
  int32_t GetLastRead(int32_t user) override;
  void SetLastRead(int32_t user, int32_t number) override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;

  // The result of the last reading operation (ReadHeader, ReadText, RewriteHeader,
  // Delete, SetLastRead): 0 or a code.
  uint16_t ReadError() const { return readError_; }
  // The last failure while collecting the text (the spill file); 0 when none.
  uint16_t LastIoError() const { return ioError_; }
  // The code of the last release of the lock that failed after a Save had put its
  // message in; 0 when none. Closing the base drops the lock all the same.
  uint16_t UnlockError() const { return unlockError_; }
  // How many index records and counters the checks before a Save rebuilt.
  int Repairs() const { return repairs_; }
  const std::string& Location() const { return location_; }
  // The header information block as last read.
  uint32_t BaseNumber() const;
  uint32_t ModificationCounter() const;
  // Of the header last read or saved.
  uint32_t Attribute() const;
  uint32_t MsgIdCrc() const;
  uint32_t ReplyCrc() const;
  // The control lines of the message last read, rebuilt ("\001MSGID: ...\r" each).
  const std::string& ControlLines() const { return kludges_; }
  // The stored text of the current message (after ReadText), without control lines.
  std::string StoredText();
  // True while the new text goes through a spill file.
  bool Spilling() const { return spill_.IsOpen(); }

 private:
  struct Journal;

  JamArea(std::unique_ptr<uint8_t[]> header, std::unique_ptr<uint8_t[]> text,
          std::unique_ptr<uint8_t[]> index, std::unique_ptr<uint8_t[]> block);

  std::string PathOf(const char* ext) const { return location_ + ext; }
  uint16_t TakeLock();
  uint16_t ReleaseLock();
  bool WriteInfo();
  uint16_t OpenReadOnly();
  uint16_t CreateMissingText();
  uint16_t CheckBase();
  // Where the header file ended before the save a journal describes; false for none.
  bool JournalStart(uint32_t* headerSize);
  uint16_t Damaged(uint16_t code, const std::string& what);
  uint32_t InfoField(size_t offset) const;
  void SetInfoField(size_t offset, uint32_t value);
  uint32_t HdrField(size_t offset) const;
  void SetHdrField(size_t offset, uint32_t value);
  void SetAttr(uint32_t bit, bool on);
  bool Attr(uint32_t bit) const;
  uint32_t SubfieldLength() const { return HdrField(jam::kHdrSubfieldLen); }
  void AddSubfield(uint16_t id, std::string_view data);

  void DiscardSpill();
  void SpillBuffer();
  bool HoldSpillInMemory();
  uint16_t AppendText(uint32_t at);
  void PrepareHeader();
  uint16_t WriteJournal(const Journal& journal);
  uint16_t Recover();
  uint16_t RollBack(const Journal& journal);
  uint16_t SaveLocked();

  bool IndexRecord(int32_t number, bool backward, uint32_t* crc, uint32_t* offset);
  bool Walk(int32_t from, int step);
  bool LoadHeader(uint32_t offset);
  void ParseSubfields(const uint8_t* data, size_t length);
  bool LoadTextBlock(uint32_t position);
  uint16_t WriteIndexCrc(int32_t number, uint32_t crc);

  std::unique_ptr<uint8_t[]> header_;  // fixed part, then the subfield buffer
  std::unique_ptr<uint8_t[]> text_;    // kTextBuffer characters of the new text
  std::unique_ptr<uint8_t[]> index_;   // kIndexCache index records
  std::unique_ptr<uint8_t[]> block_;   // kCopyBlock bytes of stored text
  uint8_t info_[jam::kInfoSize] = {};

  std::string location_;
  DosFile jhr_, jdt_, jdx_;
  bool opened_ = false;
  bool infoDirty_ = false;  // the memory copy of the block differs from the file's
  uint32_t lockDepth_ = 0;
  uint16_t unlockError_ = 0;
  int repairs_ = 0;
  uint16_t ioError_ = 0;
  uint16_t readError_ = 0;
  MailType mailType_ = MailType::kLocal;

  // The message being composed (or last read).
  FidoAddress orig_, dest_;
  std::string from_, to_, subject_, date_, time_;
  uint32_t kludgeBytes_ = 0;  // subfield bytes that came from control lines
  uint32_t textLength_ = 0;   // characters written so far
  uint32_t spilled_ = 0;      // of them, moved out of the buffer
  platform::File spill_;      // unlinked at once: a killed poster leaves nothing behind
  std::string spillMemory_;   // where spilled text goes when no spill file can be had
  bool spillInMemory_ = false;
  bool textLost_ = false;  // a spill write failed and the text could not be taken back

  // Reading.
  int32_t current_ = 0;
  uint32_t headerOffset_ = 0;  // of the header last read or saved; 0 for none
  int32_t cacheFirst_ = -10;
  uint16_t cacheCount_ = 0;
  bool found_ = false;
  bool addressedFound_ = false;
  std::string searchName_, searchAlias_;
  uint32_t searchNameCrc_ = 0, searchAliasCrc_ = 0;
  int32_t addressedNext_ = 0;
  std::string kludges_;
  uint32_t textPosition_ = 0;
  uint32_t blockStart_ = 0;
  uint32_t blockBytes_ = 0;
  uint32_t storedLength_ = 0;       // text bytes the .JDT file really holds for the message
  std::vector<uint8_t> subfields_;  // the current header's subfields, kept for the next one
  jam::StampText stamp_;
  // Read-only: index records of whole headers past the index's end, as a writer would
  // rebuild them, so that a reader reaches those messages too.
  std::vector<uint8_t> unindexed_;
};

}  // namespace veldc::poster
