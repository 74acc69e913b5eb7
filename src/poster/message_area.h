#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "poster/fido_address.h"

// The message area every base driver implements: opening and creating a base,
// locking it, composing and saving a message, and reading, searching, rewriting and
// deleting stored ones, with per-user last-read numbers. The virtual operations are
// declared in their fixed slot order; drivers add their own after the last one.
//
// Results: word operations return 0 on success, else a DOS code or a driver code;
// boolean ones return false on failure. Strings are 8-bit text of at most 255
// characters, cut further to whatever the driver's field holds.

namespace veldc::poster {

enum class MailType : uint8_t { kLocal = 0, kEcho = 1, kNet = 2 };

// The attribute flags of a message as one set, a bit for each Is... getter.
enum HeaderFlag : uint16_t {
  kFlagPrivate = 1u << 0,
  kFlagLocal = 1u << 1,
  kFlagReceived = 1u << 2,
  kFlagCrash = 1u << 3,
  kFlagKillSent = 1u << 4,
  kFlagSent = 1u << 5,
  kFlagFileAttach = 1u << 6,
  kFlagFileRequest = 1u << 7,
  kFlagReceiptRequest = 1u << 8,
  kFlagAuditRequest = 1u << 9,
  kFlagReceipt = 1u << 10,
  kFlagEcho = 1u << 11,
  kFlagDeleted = 1u << 12,
};

// What the getters give of the current message's header, taken in one call by a
// program that walks many headers (a list). The texts are views that hold until the
// next read, search or Set call on the area.
struct HeaderSummary {
  int32_t number = 0;
  std::string_view from, to, subject, date, time;
  uint16_t flags = 0;  // HeaderFlag bits
  // Copies of the texts for drivers that have no bytes of their own to point into.
  std::string held[5];
};

class MessageArea {
 public:
  MessageArea() = default;
  MessageArea(const MessageArea&) = delete;
  MessageArea& operator=(const MessageArea&) = delete;

  virtual ~MessageArea();                                                // 0 Destroy
  virtual void SetLocation(std::string_view location) = 0;               // 1
  virtual uint16_t Open() = 0;                                           // 2
  virtual uint16_t Close() = 0;                                          // 3
  virtual uint16_t Create(uint16_t maxMessages, uint16_t keepDays) = 0;  // 4
  // Not known to this level: false. Drivers that can tell say so.
  virtual bool Exists();  // 5
  // Drivers that serialise their writers inside Save need no lock of the caller's:
  // both succeed without doing anything.
  virtual bool Lock();                                          // 6
  virtual bool Unlock();                                        // 7
  virtual void SetDestAddress(const FidoAddress& address) = 0;  // 8
  virtual void SetOrigAddress(const FidoAddress& address) = 0;  // 9
  virtual void SetFrom(std::string_view name) = 0;              // 10
  virtual void SetTo(std::string_view name) = 0;                // 11
  virtual void SetSubject(std::string_view subject) = 0;        // 12
  virtual void SetCost(uint16_t cost);                          // 13 ignored here
  virtual void SetReplyTo(int32_t number) = 0;                  // 14
  virtual void SetFirstReply(int32_t number) = 0;               // 15
  virtual void SetDate(std::string_view date) = 0;              // 16 "MM-DD-YY"
  virtual void SetTime(std::string_view time) = 0;              // 17 "HH:MM"
  virtual void SetLocal(bool on) = 0;                           // 18
  virtual void SetReceived(bool on) = 0;                        // 19
  virtual void SetPrivate(bool on) = 0;                         // 20
  virtual void SetCrash(bool on) = 0;                           // 21
  virtual void SetKillSent(bool on) = 0;                        // 22
  virtual void SetSent(bool on) = 0;                            // 23
  virtual void SetFileAttach(bool on) = 0;                      // 24
  virtual void SetReceiptRequest(bool on) = 0;                  // 25
  virtual void SetAuditRequest(bool on) = 0;                    // 26
  virtual void SetIsReceipt(bool on) = 0;                       // 27
  virtual void SetFileRequest(bool on) = 0;                     // 28
  virtual void WriteText(std::string_view text) = 0;            // 29
  virtual void WriteChar(uint8_t c) = 0;                        // 30
  virtual void WriteLine(std::string_view text) = 0;            // 31
  // Stored as an ordinary line, ^A included.
  virtual void WriteKludge(std::string_view line);  // 32
  virtual uint16_t Save() = 0;                      // 33
  virtual uint8_t ReadChar() = 0;                   // 34
  virtual bool AtTextEnd() = 0;                     // 35
  // The next line of text, wrapped at the last blank before maxLen characters.
  virtual std::string ReadWrappedLine(uint16_t maxLen);  // 36
  // True when the last ReadWrappedLine line ended at maxLen, not at a return.
  virtual bool LastLineWrapped();        // 37
  virtual std::string GetFrom() = 0;     // 38
  virtual std::string GetTo() = 0;       // 39
  virtual std::string GetSubject() = 0;  // 40
  // No cost kept here: 0.
  virtual uint16_t GetCost();                             // 41
  virtual std::string GetDate() = 0;                      // 42
  virtual std::string GetTime() = 0;                      // 43
  virtual int32_t GetReplyTo() = 0;                       // 44
  virtual int32_t GetFirstReply() = 0;                    // 45
  virtual int32_t GetNextReply();                         // 46 0 here
  virtual void SetNextReply(int32_t number);              // 47 ignored here
  virtual int32_t GetNumber() = 0;                        // 48
  virtual void GetOrigAddress(FidoAddress& address) = 0;  // 49
  virtual void GetDestAddress(FidoAddress& address) = 0;  // 50
  virtual bool IsLocal() = 0;                             // 51
  virtual bool IsCrash() = 0;                             // 52
  virtual bool IsKillSent() = 0;                          // 53
  virtual bool IsSent() = 0;                              // 54
  virtual bool IsFileAttach() = 0;                        // 55
  virtual bool IsReceiptRequest() = 0;                    // 56
  virtual bool IsAuditRequest() = 0;                      // 57
  virtual bool IsReceipt() = 0;                           // 58
  virtual bool IsFileRequest() = 0;                       // 59
  virtual bool IsReceived() = 0;                          // 60
  virtual bool IsPrivate() = 0;                           // 61
  virtual bool IsDeleted() = 0;                           // 62
  virtual bool IsEcho() = 0;                              // 63
  virtual int32_t GetPosition() = 0;                      // 64
  virtual void SetPosition(int32_t position) = 0;         // 65
  virtual void ReadHeader() = 0;                          // 66
  virtual void ReadText() = 0;                            // 67
  virtual void BeginMessage() = 0;                        // 68
  virtual void FindFrom(int32_t number) = 0;              // 69
  virtual void FindNext() = 0;                            // 70
  virtual void FindPrevious() = 0;                        // 71
  virtual bool Found() = 0;                               // 72
  virtual void FindAddressedFirst(std::string_view name, std::string_view alias) = 0;  // 73
  virtual void FindAddressedNext() = 0;                                                // 74
  virtual bool AddressedFound() = 0;                                                   // 75
  virtual int32_t GetHighNumber() = 0;                                                 // 76
  virtual void SetMailType(MailType type) = 0;                                         // 77
  virtual uint16_t GetBoard() = 0;                                                     // 78
  virtual void RewriteHeader() = 0;                                                    // 79
  virtual void Delete() = 0;                                                           // 80
  virtual void SetEcho(bool on);                               // 81 ignored here
  virtual int32_t CountMessages() = 0;                         // 82
  virtual int32_t GetLastRead(int32_t user) = 0;               // 83
  virtual void SetLastRead(int32_t user, int32_t number) = 0;  // 84
  // GetNumber here.
  virtual int32_t GetDisplayNumber();                  // 85
  virtual int32_t GetTextPosition() = 0;               // 86
  virtual void SetTextPosition(int32_t position) = 0;  // 87

  // True when text written since BeginMessage (its control lines included) did not
  // fit the driver's limit and was dropped, so that the caller can say the saved
  // message is cut. Drivers without a limit never set it.
  bool TextWasCut() const { return textCut_; }

  // True when one opened area may save message after message and still see what other
  // writers did meanwhile, so that a run of many text files opens it once; false for
  // the bases whose turn-taking needs every poster to close between messages.
  virtual bool PostsAgainWithoutReopening() const { return false; }

  // The header last read, as the getters give it. Here through the getters; a
  // driver that keeps the fields as they are returned points at them instead.
  virtual void Summarize(HeaderSummary& summary);
  // The Is... getters as HeaderFlag bits.
  uint16_t FlagsFromGetters();

  // Asked for before Open by a program that only reads (the lister): every file is
  // opened for reading with no sharing denied, nothing is created, repaired, locked
  // or written, and a base that readers of the format could not take whole is read
  // as far as it goes, with DamageFound saying what is wrong.
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool IsReadOnly() const { return readOnly_; }

  // What a read-only open found damaged ("msgidx.bbs is 3 bytes short of its last
  // record", say), empty when the base is whole.
  const std::string& DamageFound() const { return damage_; }

 protected:
  // Records a damage for DamageFound; the first one found is kept in front.
  void NoteDamage(std::string_view what);

  bool readOnly_ = false;         // the mode SetReadOnly asks for
  std::string damage_;            // the text DamageFound reports
  bool lastLineWrapped_ = false;  // the field LastLineWrapped reports
  bool textCut_ = false;          // the field TextWasCut reports
};

}  // namespace veldc::poster
