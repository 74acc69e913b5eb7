#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "poster/bases/squish_format.h"
#include "poster/dos_file.h"
#include "poster/message_area.h"

// The message area driver for Squish bases: the location text is the path and base
// name of the area's files ("/srv/bbs/msg/general"). Open needs an existing base;
// Save puts the message into a free frame or at the end of the data file, links it
// at the end of the chain, adds its index entry and purges down to the maximum, all
// under the lock on byte 0 of the data file.
//
// Every change is written as it is made, in an order that keeps the base readable
// if the writer dies at any point: a new frame is written whole before anything
// points to it, the base header is the commit, and a frame joins the free chain only
// once neither the chain nor the index reach it. What a dead writer leaves is found
// by cheap checks when the lock is taken and repaired under it.

namespace veldc::poster {

// Driver codes beyond the DOS ones.
inline constexpr uint16_t kSquishNoIndexFile = 100;    // Open: the .sqi file did not open
inline constexpr uint16_t kSquishBadHeader = 1001;     // a base header length not understood
inline constexpr uint16_t kSquishIndexFull = 1002;     // the index cannot take another message
inline constexpr uint16_t kSquishDataFull = 1003;      // frames beyond 4 GiB cannot be addressed
inline constexpr uint16_t kSquishDamaged = 1004;       // a frame on the way is not one
inline constexpr uint16_t kSquishCreateOpen = 176;     // Create while the base is open
inline constexpr uint16_t kSquishNoIndexMemory = 999;  // no room for the index in memory
inline constexpr uint16_t kSquishIndexSeek = 300;      // the index could not be positioned
inline constexpr uint16_t kSquishNoMessage = 1005;     // no current message to rewrite or delete
inline constexpr uint16_t kSquishNoNumber = 1006;      // every message number has been given out

// The text of one of the codes above; nullptr for any other code.
const char* SquishCodeText(uint16_t code);

namespace squish {
// Held per program: the base header length and frame header size of the base opened
// last (256 and 28 until one is). Create writes the program's frame header size.
uint16_t ProgramHeaderLength();
uint16_t ProgramFrameHeaderSize();
}  // namespace squish

class SquishArea : public MessageArea {
 public:
  // Nothing when its buffers cannot be allocated.
  static std::unique_ptr<SquishArea> Make();
  ~SquishArea() override;

  void SetLocation(std::string_view location) override;
  // 0; 100 when the index file does not open, 1001 for a base header length not
  // understood, else the code of the data file's first failing step. Read-only, both
  // files are opened for reading at one attempt, and a base that does not hold
  // together opens as far as it can be read, with DamageFound saying what is wrong.
  uint16_t Open() override;
  uint16_t Close() override;
  // 176 while open; 80 when the data file exists already (an existing base is never
  // overwritten); otherwise the code of writing the base header.
  uint16_t Create(uint16_t maxMessages, uint16_t keepDays) override;
  bool Exists() override;
  // Takes the lock, rereads the base header and the index, and repairs what a writer
  // that died left behind; false when the lock could not be had, or read-only.
  bool Lock() override;
  // Everything was written as it changed: releases the lock; false when the release
  // failed (the lock is taken as given up all the same: closing the file drops it).
  bool Unlock() override;
  void SetDestAddress(const FidoAddress& address) override;
  void SetOrigAddress(const FidoAddress& address) override;
  void SetFrom(std::string_view name) override;
  void SetTo(std::string_view name) override;
  void SetSubject(std::string_view subject) override;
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
  bool AtTextEnd() override;
  std::string GetFrom() override;
  std::string GetTo() override;
  std::string GetSubject() override;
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
  bool IsEcho() override;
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
  int32_t GetHighNumber() override;
  void SetMailType(MailType type) override;
  uint16_t GetBoard() override;
  void RewriteHeader() override;
  void Delete() override;
  void SetEcho(bool on) override;
  int32_t CountMessages() override;
  int32_t GetLastRead(int32_t user) override;
  void SetLastRead(int32_t user, int32_t number) override;
  // The current message's place in the index, from 1.
  int32_t GetDisplayNumber() override;
  int32_t GetTextPosition() override;
  void SetTextPosition(int32_t position) override;

  // Back to the start of the current message's text (after its control part).
  void RewindText();
  // The frame of the current index entry; 0 when there is none.
  uint32_t CurrentFrameOffset();

  // For tools and tests.
  const std::string& Location() const { return location_; }
  const squish::BaseHeader& Header() const { return header_; }
  uint32_t IndexCount() const { return count_; }
  const squish::IndexEntry& IndexAt(uint32_t place) const { return index_[place]; }
  // The last failure of an operation without a result of its own; 0 when none.
  uint16_t LastErrorCode() const { return lastError_; }
  // The current message's text as stored, up to its NUL.
  std::string TextOf();
  // How many repairs this object made since it was built.
  int Repairs() const { return repairs_; }
  // The code of the last release of the lock that failed after a Save had put its
  // message in; 0 when none. Closing the base drops the lock all the same.
  uint16_t UnlockError() const { return unlockError_; }

 private:
  struct CachedFrame {
    uint32_t offset = 0;  // 0: an empty place
    uint32_t length = 0;
  };
  struct Removal {
    uint32_t place = 0;  // in the index, from 0
    uint32_t offset = 0;
    squish::FrameHeader frame;
  };

  SquishArea(std::unique_ptr<uint8_t[]> work, std::unique_ptr<CachedFrame[]> cache);

  std::string PathOf(const char* ext) const;
  uint16_t OpenDataFile();
  uint16_t OpenIndexFile();
  uint16_t CloseDataFile();
  uint16_t CloseIndexFile();
  // Reads the base header: 1001 for a length it does not know.
  uint16_t ReadBaseHeader();
  uint16_t WriteBaseHeader();
  uint16_t ReadFrameHeader(uint32_t offset, squish::FrameHeader& frame);
  uint16_t WriteFrameHeader(uint32_t offset, const squish::FrameHeader& frame);
  // Links the frame's neighbours (its prev and next links) to each other.
  uint16_t UnlinkFrame(const squish::FrameHeader& frame);
  // Sets the frame's next link and the following frame's prev link.
  uint16_t LinkFrames(uint32_t offset, uint32_t next);
  uint16_t ReadMessageHeader(uint32_t offset);
  uint16_t WriteMessageHeader(uint32_t offset);
  uint16_t ReadMessageText(uint32_t offset);
  uint16_t LoadIndex();
  void SetAttribute(uint32_t bits, bool on);
  uint16_t BuildFreeCache();
  uint16_t Damaged(const std::string& what);
  uint32_t FrameHeaderSize() const { return header_.EffectiveFrameHeaderSize(); }
  uint16_t ReadAt(uint32_t offset, void* buffer, size_t count);
  uint16_t WriteAt(uint32_t offset, const void* buffer, size_t count);
  uint16_t Fail(uint16_t code);
  bool ValidFrame(uint32_t offset, const squish::FrameHeader& f, uint16_t type) const;
  uint16_t ReadValidFrame(uint32_t offset, uint16_t type, squish::FrameHeader* f);
  uint16_t RefreshDataSize();
  uint16_t GrowIndex(uint32_t needed);
  uint16_t WriteIndexFrom(uint32_t place);
  bool NeedsRepair(std::string* why);
  uint16_t RepairBase();
  uint16_t RepairFreeChain(const std::vector<uint32_t>& live);
  uint16_t IndexChain(const std::vector<uint32_t>& chain);
  uint16_t TakeFreeFrame(uint32_t needed, uint32_t* offset, uint32_t* frameLength, bool* reused);
  uint16_t UnlinkFree(uint32_t offset);
  void DropFromCache(uint32_t offset);
  void AddToCache(uint32_t offset, uint32_t length);
  uint16_t SaveLocked();
  void FillDates();
  uint32_t FinalCount(uint32_t count) const;
  uint16_t PlanRemoval(uint32_t place, Removal* removal);
  void RemoveInMemory(const Removal& removal);
  uint16_t WriteRemovalLinks(const Removal& removal);
  uint16_t AppendToFreeChain(uint32_t offset);
  uint16_t Purge(std::vector<Removal>* removed);
  uint16_t DeleteAt(uint32_t place);
  uint16_t DeleteByUid(uint32_t uid);
  bool PlaceOfUid(uint32_t uid, uint32_t* place) const;
  bool HasCurrent() const { return current_ < count_; }
  bool Attr(uint32_t bit) const;
  uint32_t EntryHash() const;
  bool AddressedMatch(uint32_t place);
  void ScanAddressed(uint32_t from);
  void UpdateEnd();

  // One allocation: the frame header image, the message header and the text, laid
  // out as they go into a frame, so that a new frame is written in one piece.
  std::unique_ptr<uint8_t[]> work_;
  uint8_t* frameImage_ = nullptr;  // kFrameHeaderBytes
  uint8_t* xmsg_ = nullptr;        // kMessageHeaderSize
  uint8_t* text_ = nullptr;        // kMaxText
  size_t textLength_ = 0;

  std::unique_ptr<CachedFrame[]> cache_;  // kFreeCacheSize
  size_t cacheCount_ = 0;
  bool cacheValid_ = false;

  std::string location_;
  DosFile data_, indexFile_;
  bool dataOpen_ = false, indexOpen_ = false;
  bool locked_ = false;
  uint16_t lockError_ = 0;  // a repair under the lock that failed
  uint16_t unlockError_ = 0;
  uint16_t lastError_ = 0;
  int repairs_ = 0;

  squish::BaseHeader header_;
  uint32_t dataSize_ = 0;  // of the data file, as last seen
  std::unique_ptr<squish::IndexEntry[]> index_;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;           // entries in memory
  uint32_t fileEntries_ = 0;     // whole entries in the file when last read or written
  bool indexRagged_ = false;     // the file ended in part of an entry
  bool indexFromChain_ = false;  // read-only: the index was made from the chain
  squish::FrameHeader frame_;    // the own frame header
  std::string date_, time_;      // as SetDate and SetTime gave them

  // Reading side.
  uint32_t current_ = UINT32_MAX;  // place in the index; UINT32_MAX: none
  uint32_t currentUid_ = 0;        // of the message ReadHeader read; 0: none
  bool found_ = false;
  size_t textPosition_ = 0;
  bool textEnd_ = true;
  std::array<std::string, 2> searchNames_;
  std::array<uint32_t, 2> searchHashes_{};
  bool addressedFound_ = false;
};

}  // namespace veldc::poster
