#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "poster/bases/fido_format.h"
#include "poster/buffered_file.h"
#include "poster/message_area.h"

// The message area driver for *.MSG areas: a directory with one file per message.
// The location text is the directory. A message is composed in a file of its own
// under a unique temporary name, every setter writing its field into it at once, and
// Save gives it its number, one more than the highest present, by a rename that never
// replaces a file: two writers that pick the same number cannot overwrite each
// other, and a writer killed before the rename leaves no message behind, only a
// temporary file without the .msg extension that no reader takes for one. A composer
// holds its temporary file, denying all others, for as long as the file has that name;
// a later Save erases the files of killed composers, which nobody holds.

namespace veldc::poster {

// Driver codes beyond the DOS ones.
inline constexpr uint16_t kFidoNoTempName = 1001;     // no temporary name in the directory
inline constexpr uint16_t kFidoNoTempFile = 1002;     // the temporary file cannot be created
inline constexpr uint16_t kFidoNumbersUsedUp = 1003;  // the directory already holds 65535.msg
inline constexpr uint16_t kFidoNoMessage = 200;       // the stored message does not exist
inline constexpr uint16_t kFidoCannotOpen = 1000;     // the stored message cannot be opened

// The text of one of the codes above; nullptr for any other code.
const char* FidoCodeText(uint16_t code);

class FidoArea : public MessageArea {
 public:
  static constexpr size_t kBufferSize = 4000;

  // Nothing when its records cannot be allocated.
  static std::unique_ptr<FidoArea> Make();
  // Closes a message being read; a message composed and not saved is discarded.
  ~FidoArea() override;

  void SetLocation(std::string_view location) override;
  // There is nothing to open, close or create: a missing directory shows at
  // BeginMessage.
  uint16_t Open() override;
  uint16_t Close() override;
  uint16_t Create(uint16_t maxMessages, uint16_t keepDays) override;
  // True when the directory is there (it may hold no message yet).
  bool Exists() override;
  // The address setters keep the address, write its net and node and append the
  // FMPT/TOPT and INTL control lines the header has no room for.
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
  void SetIsReceipt(bool on) override;
  void SetFileRequest(bool on) override;
  void WriteText(std::string_view text) override;
  void WriteChar(uint8_t c) override;
  void WriteLine(std::string_view text) override;
  // Stamps the message and renames it to one more than the highest number present
  // (the next free one when another writer got there first), known from one listing per
  // area or, when the directory has not changed since a former post, from the record
  // that post left; 0, a driver code or the
  // DOS code of the failed step. A message that cannot be saved leaves no file. A saved
  // one is followed by the removal of what killed composers left.
  uint16_t Save() override;
  // Every message is a file of its own and the rename finds another writer's number.
  bool PostsAgainWithoutReopening() const override { return true; }
  uint8_t ReadChar() override;
  // True at the end of the file or at a NUL.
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
  bool IsAuditRequest() override;
  bool IsReceipt() override;
  bool IsFileRequest() override;
  bool IsReceived() override;
  bool IsPrivate() override;
  // The format has no such mark: a deleted message is a file that is gone.
  bool IsDeleted() override;
  // Nor an export mark.
  bool IsEcho() override;
  // The number of the current message.
  int32_t GetPosition() override;
  void SetPosition(int32_t position) override;
  void ReadHeader() override;
  void ReadText() override;
  void BeginMessage() override;
  void FindFrom(int32_t number) override;
  void FindNext() override;
  void FindPrevious() override;
  bool Found() override;
  // Messages addressed to the name or alias and not yet received, lowest number first.
  void FindAddressedFirst(std::string_view name, std::string_view alias) override;
  void FindAddressedNext() override;
  bool AddressedFound() override;
  // The highest number of a message file present, at least 1.
  int32_t GetHighNumber() override;
  void SetMailType(MailType type) override;
  uint16_t GetBoard() override;
  void RewriteHeader() override;
  void Delete() override;
  int32_t CountMessages() override;
  int32_t GetLastRead(int32_t user) override;
  void SetLastRead(int32_t user, int32_t number) override;
  // The file offset of the next text byte (190 at the start of the text).
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;

  // Added operations.
  // The zone of both addresses of a message read without an INTL line.
  virtual void SetDefaultZone(int16_t zone);
  // Takes the zones of "INTL dest orig" (without its ^A); false when it is not one.
  virtual bool ReadIntlZones(std::string_view line);
  // Takes the point of "TOPT n" or "FMPT n"; false when it is neither.
  virtual bool ReadPointLine(std::string_view line);
  // Both of the former on one control line, after a leading line feed or ^A.
  virtual void ExamineControlLine(std::string_view line);
  // The date and time texts from the header's text date ("09-06-89" and "19:76" when
  // it cannot be read).
  virtual void RebuildDateTime();
  // Fields of the message being read, at a file offset; 0 or empty when unreadable.
  virtual uint16_t ReadWordAt(uint32_t offset);
  virtual uint8_t ReadByteAt(uint32_t offset);
  virtual std::string ReadTextAt(uint32_t offset, size_t maxLength);

  // The result of the last composing or reading operation: 0 or a code.
  uint16_t Error() const { return error_; }
  const std::string& Location() const { return location_; }
  // The temporary file of the message being composed; empty when none.
  const std::string& TempName() const { return tempName_; }

 protected:
  FidoArea(std::unique_ptr<BufferedFile> compose, std::unique_ptr<BufferedFile> read);

 private:
  std::string PathOf(std::string_view name) const;
  // The numbers of the message files present, ascending; false when the directory
  // cannot be searched.
  bool ListNumbers(std::vector<int32_t>* numbers) const;
  // The directory's names, looked at once for all the saves through this area: the
  // highest message number and the temporary files present then. False when the
  // directory cannot be searched (it is looked at again at the next save).
  bool ListForSaving();
  void DiscardComposed();
  // Takes the highest number from the record a former post left, when the directory
  // has provably not changed since; false when it must be listed.
  bool TakeRecordedHighest();
  // Leaves the record for the next post, after a save whose number came from a listing
  // or a record during this post, or from the record of the save before it through this
  // area with the directory unchanged since, and when no killed composer's file is left
  // to sweep.
  void RecordHighest();
  // The stamp the record got; invalid when none was written.
  platform::ChangeStamp WriteHighestRecord();
  // Erases the files of composers killed before their Save: files of the temporary
  // name form that nobody holds and that nobody has written to for a long while,
  // among the names ListForSaving found. What is erased leaves composerFiles_.
  void RemoveDeadComposerFiles();
  void CloseRead();
  // Writes into the composed file and its header image; nothing when none is open.
  void Put(uint32_t offset, const void* bytes, size_t count);
  void PutWord(uint32_t offset, uint16_t value);
  void PutText(uint32_t offset, size_t slot, std::string_view text);
  void SetAttribute(uint16_t bit, bool on);
  bool Attribute(uint16_t bit) const;
  // A return first when the text does not end at the start of a line.
  void StartLine();
  void WriteStamps();
  uint16_t GiveNumber();
  void ScanControlLines();
  bool ReadNumbered(int32_t number);
  void Step(bool forward);

  std::unique_ptr<BufferedFile> compose_;  // the temporary file of the new message
  std::unique_ptr<BufferedFile> read_;     // the stored message being read
  std::string location_;
  std::string tempName_;
  bool composing_ = false;
  bool reading_ = false;
  uint16_t error_ = 0;

  uint8_t hdr_[fido::kHeaderSize] = {};
  uint32_t textPosition_ = fido::kHeaderSize;
  FidoAddress orig_;
  FidoAddress dest_;
  std::string date_;  // "MM-DD-YY"
  std::string time_;  // "HH:MM"
  int32_t current_ = 0;
  int32_t openNumber_ = 0;  // the message open for reading

  int16_t defaultZone_ = 1;
  uint32_t textEnd_ = fido::kHeaderSize;

  // What ListForSaving found (or the record gave), advanced by the saves through this
  // area: other writers' new messages since are met by the rename, which never replaces
  // a file.
  bool listedForSaving_ = false;
  bool highestFromRecord_ = false;  // a number found taken means listing after all
  int64_t listedAt_ = 0;            // when the listing behind highestSaved_ was made
  // highestSaved_ is known to hold for the directory as this post found it: nobody else
  // changed it since the listing, the record or the save that last left a record.
  bool fresh_ = false;
  platform::ChangeStamp recordedStamp_;  // what the last save here recorded
  // The file of records, opened at the first save that records and kept for the next.
  platform::File highestFile_;
  bool highestFileTried_ = false;
  int32_t highestSaved_ = 1;
  std::vector<std::string> composerFiles_;
  bool swept_ = false;

  // The message numbers as the last FindFrom or FindAddressedFirst found them.
  std::vector<int32_t> numbers_;
  bool found_ = false;
  bool addressedFound_ = false;
  std::string searchName_;
  std::string searchAlias_;
};

}  // namespace veldc::poster
