#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "poster/bases/hudson_format.h"
#include "poster/dos_file.h"
#include "poster/message_area.h"

// The message area driver for the Hudson message base: five files in one directory
// holding up to 200 boards. The location text is a three-digit board number followed
// by the base directory ("005/srv/bbs/msgbase/"). Open creates a missing base; Save
// appends one message under the writers' lock and updates the counters.

namespace veldc::poster {

// Driver codes beyond the DOS ones.
inline constexpr uint16_t kHudsonFull = 99;            // no room for another message
inline constexpr uint16_t kHudsonInconsistent = 5000;  // the files do not agree
inline constexpr uint16_t kHudsonBadBoard = 5001;      // board outside 1 to 200
inline constexpr uint16_t kHudsonReadShort = 1111;     // fewer text blocks than the header says
inline constexpr uint16_t kHudsonReadSeek = 2222;      // the text could not be reached
inline constexpr uint16_t kHudsonBadRange = 5002;  // a header names blocks no text file can hold

// The text of one of the codes above; nullptr for any other code.
const char* HudsonCodeText(uint16_t code);

enum class HudsonBaseState { kComplete = 0, kMissing = 1, kInconsistent = 2 };

class HudsonArea : public MessageArea {
 public:
  static constexpr int kTextBlocks = 64;
  static constexpr uint32_t kMaxTextRecords = 65280;

  // Nothing when its records cannot be allocated.
  static std::unique_ptr<HudsonArea> Make();
  ~HudsonArea() override;

  void SetLocation(std::string_view location) override;
  uint16_t Open() override;
  uint16_t Close() override;
  uint16_t Create(uint16_t maxMessages, uint16_t keepDays) override;
  // True when all five base files are there.
  bool Exists() override;
  bool Lock() override;
  // Writes the counters, then releases the lock; false when either failed.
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
  void SetIsReceipt(bool on) override;
  void SetFileRequest(bool on) override;
  void WriteText(std::string_view text) override;
  void WriteChar(uint8_t c) override;
  void WriteLine(std::string_view text) override;
  uint16_t Save() override;
  uint8_t ReadChar() override;
  // True once the last character of the text has been read.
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
  bool IsDeleted() override;
  // The composed message's echo flag; after ReadHeader, whether the stored message
  // waits for export.
  bool IsEcho() override;
  // Views into the header record itself.
  void Summarize(HeaderSummary& summary) override;
  // The header record number of the current message.
  int32_t GetPosition() override;
  void SetPosition(int32_t position) override;
  void ReadHeader() override;
  void ReadText() override;
  void BeginMessage() override;
  void FindFrom(int32_t number) override;
  void FindNext() override;
  void FindPrevious() override;
  bool Found() override;
  // Messages of this board addressed to the name or alias and not yet received.
  void FindAddressedFirst(std::string_view name, std::string_view alias) override;
  void FindAddressedNext() override;
  bool AddressedFound() override;
  int32_t GetHighNumber() override;
  void SetMailType(MailType type) override;
  uint16_t GetBoard() override;
  void RewriteHeader() override;
  void Delete() override;
  void SetEcho(bool on) override;
  // The messages of this board, read afresh from MSGINFO.BBS; 0 on failure.
  int32_t CountMessages() override;
  int32_t GetLastRead(int32_t user) override;
  void SetLastRead(int32_t user, int32_t number) override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;

  // Added operations.
  // Moves MSGIDX, MSGTOIDX, MSGTXT and MSGHDR to their ends; the first failure's code.
  virtual uint16_t SeekAllToEnd();
  // Moves MSGIDX, MSGTOIDX and MSGHDR to the record; the first failure's code.
  virtual uint16_t SeekIndexesTo(uint16_t record);
  // Whether the base is there and its files agree (read without the lock).
  virtual HudsonBaseState CheckBase();
  // Appends a header record number to ECHOMAIL.BBS or NETMAIL.BBS; 0 or the code.
  virtual uint16_t AppendToExportList(std::string_view fileName, uint16_t record);
  // Records in MSGIDX.BBS; 0 when no location was set.
  virtual uint32_t IndexRecordCount();
  // From the counters as last read.
  virtual uint16_t GetTotalMessages();
  virtual uint16_t GetLowNumber();
  // A user's last-read numbers, board 1 first; zeros where the file does not reach.
  virtual void ReadLastReadRecord(int32_t user, std::array<uint16_t, hudson::kBoards>& numbers);
  // Per board (board 1 first), the highest message number not marked deleted.
  virtual void GetHighNumbersByBoard(std::array<uint16_t, hudson::kBoards>& numbers);

  // The result of the last reading operation (ReadHeader, ReadText, RewriteHeader,
  // Delete, SetLastRead): 0 or a code.
  uint16_t ReadError() const { return error_; }
  const std::string& Directory() const { return directory_; }
  int LocationBoard() const { return board_; }
  // The whole text of the current message as stored, returns included.
  std::string TextOf();

 private:
  static constexpr size_t kIndexBuffer = 250;   // MSGIDX.BBS records read at a time
  static constexpr size_t kSearchBuffer = 100;  // MSGTOIDX.BBS records read at a time
  struct FileEnds {
    uint32_t index = 0, toIndex = 0, text = 0, header = 0;
    int64_t textBytes = 0;  // MSGTXT.BBS before the message: what a failed save leaves
  };
  // Bytes in the four files that grow with each message; -1 when not known.
  struct Sizes {
    int64_t header = -1, toIndex = -1, index = -1, text = -1;
  };
  // What the files hold, as the commit point (the counters, written last) tells it:
  // which records a killed save left past it, and what inside it is damaged and how
  // it is put right. Looked at under the writers' lock, or by a reader that only reads.
  struct Survey {
    Sizes sizes;
    uint32_t headers = 0;    // whole records in MSGHDR.BBS
    uint32_t committed = 0;  // the leading ones the counters commit
    bool rebuildIndex = false, rebuildToIndex = false;
    bool scanned = false;     // every committed header was read
    bool rangesKnown = true;  // every committed header names its blocks plausibly
    uint32_t textEnd = 0;     // past the furthest block a committed header names
    int64_t textKeep = -1;    // bytes of MSGTXT.BBS to keep; -1 all of it
    uint32_t textStart = 0;   // the block the next text starts at
    bool countersWrong = false;
    hudson::Counters counters;          // as the headers say they should be
    std::vector<std::string> findings;  // damage found (a killed save's tail is none)
  };

  HudsonArea(std::unique_ptr<uint8_t[]> text, std::unique_ptr<uint8_t[]> index,
             std::unique_ptr<uint8_t[]> search);

  std::string PathOf(const char* name) const;
  std::string SideFilePath(const std::string& directory, const char* name) const;
  uint16_t PrepareBase(HudsonBaseState state);
  uint16_t WriteEmptyBase(DosFile& info);
  bool IsBlankBase();
  // Opens the five files: each one with retries (every open attempted, the last
  // failure's code), or without waiting and stopping at the first failure.
  // The five files with their record sizes, in the order they are opened.
  std::array<std::pair<DosFile*, size_t>, 5> FilesWithRecordSizes();
  uint16_t OpenFiles(bool retry);
  void CloseFiles();
  // The base looked at by name first: a missing one created, a blank one made, one that
  // does not agree refused unless a repair can mend it; then opened. 0 or the code.
  uint16_t OpenPrepared();
  // Open for a reader that only reads: the damage found is noted, nothing repaired.
  uint16_t OpenReadOnly();
  // Records of MSGIDX.BBS (or of the index the headers give, read-only on a damaged
  // base): how many, and count of them from `start` into the buffer.
  bool IndexRecords(uint32_t* records);
  bool ReadIndexRecords(uint32_t start, size_t count, uint8_t* buffer, size_t* got);
  // The sizes of the open files.
  void OpenSizes(Sizes* sizes);
  // With `infoBytes`, also how long MSGINFO.BBS is (up to one byte past the record).
  bool ReadCounters(int64_t* infoBytes = nullptr);
  bool WriteCounters();
  // 0 or the lock's code; the counters are read afresh once it is held.
  uint16_t TakeLock();
  // 0 or the unlock's code. A lock the host would not release is dropped by closing
  // MSGINFO.BBS, which drops every lock of that open, and opening it again.
  uint16_t ReleaseLock();
  uint16_t FindEnds(FileEnds* ends);
  bool ReadHeaderAt(uint32_t record, uint8_t* header);
  // Without the lock: the files of these sizes end where the counters say and the
  // counters add up (nothing to repair).
  bool TailLooksWhole(const Sizes& sizes);
  // Reads only: what the files hold and what a repair would do; 0 or the code.
  uint16_t SurveyBase(Survey* s);
  // Reads the first n headers: their text ranges, numbers and counts, and (when
  // given) the index and addressee records they derive; 0 or the code.
  uint16_t ScanHeaders(uint32_t n, Survey* s, uint8_t* index, uint8_t* toIndex);
  // Under the writers' lock: cuts back what a killed writer left, rebuilds what is
  // derived from the headers and leaves the files where the next message goes, which
  // *ends receives; 0 or the code (nothing changed on a refusal).
  uint16_t RepairTail(FileEnds* ends);
  uint16_t ApplySurvey(const Survey& s, FileEnds* ends);
  // Takes the lock, repairs, checks that the files agree and lets go; 0 or the code.
  uint16_t RepairUnderLock();
  void CutExportTail(const char* name, uint32_t headers);
  uint16_t AppendMessage(const FileEnds& ends);
  void RollBack(const FileEnds& ends);
  uint16_t AppendExport(const std::string& path, uint16_t record, int64_t* sizeBefore);
  void CutExportList(const std::string& path, int64_t sizeBefore);
  void SetMsgAttr(uint8_t bit, bool on);
  void SetNetAttr(uint8_t bit, bool on);
  bool MsgAttr(uint8_t bit) const;
  bool NetAttr(uint8_t bit) const;
  uint8_t* Block(int block);  // 1-based
  int ReadableBlocks() const;
  bool HasTextAt(int block, int index) const;
  bool IndexMatches(const uint8_t* record, bool anyNumber, uint16_t minimum) const;
  bool ScanIndex(uint32_t from, bool forward, uint16_t minimum, uint32_t* record);

  std::unique_ptr<uint8_t[]> textBuffer_;    // kTextBlocks blocks as in MSGTXT.BBS
  std::unique_ptr<uint8_t[]> indexBuffer_;   // kIndexBuffer MSGIDX.BBS records
  std::unique_ptr<uint8_t[]> searchBuffer_;  // kSearchBuffer MSGTOIDX.BBS records
  std::string directory_;
  int board_ = 0;
  bool located_ = false;
  DosFile index_, toIndex_, text_, header_, info_;
  bool opened_ = false;
  bool locked_ = false;
  uint16_t error_ = 0;
  std::vector<uint8_t>
      derivedIndex_;  // read-only: MSGIDX.BBS as the headers say, when it is damaged

  uint8_t hdr_[hudson::kHeaderSize] = {};
  hudson::Counters counters_;

  int block_ = 1;       // the block being written, 1 to 64
  int blockChars_ = 0;  // characters in it
  bool endsWithReturn_ = true;
  int loadedBlocks_ = 0;  // blocks of the buffer that hold the current message
  int readBlock_ = 1;
  int readIndex_ = 0;
  bool textEnd_ = true;

  int16_t origPoint_ = 0;
  int16_t destPoint_ = 0;
  bool echo_ = false;
  MailType mailType_ = MailType::kLocal;
  uint16_t current_ = 0;

  bool found_ = false;
  bool addressedFound_ = false;
  std::string searchName_;
  std::string searchAlias_;
  uint32_t addressedNext_ = 0;
};

}  // namespace veldc::poster
