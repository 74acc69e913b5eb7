/*
 * Drives a message area through reading, searching and saving, and aborts when a result breaks a
 * rule that holds even for damaged files. A target turns the steering bytes into choices with
 * ChoicesFrom and passes them to WalkBase, which walks both ways, searches addressed mail, handles
 * the last-read record and may save a message. ExpectOnlyFiles looks at what is on disk, so it
 * belongs after the walk. Reported errors from Open or Save are accepted; endless loops, wrong
 * order and lost messages are not.
 */
#include "base_walk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fuzz_support.h"
#include "poster/settings.h"

namespace veldc::fuzz {

namespace {

constexpr int kMaxSteps = 4000;           // messages a walk visits at most
constexpr size_t kMaxTextChars = 300000;  // far beyond any text a 64 KiB input can carry
constexpr std::string_view kFrom = "Walk Sender";
constexpr std::string_view kTo = "Walk Reader";
constexpr std::string_view kSubject = "Walked";
constexpr std::string_view kLine = "Saved by the walk";

// Ends in abort, which a fuzzer records as a crash together with the input that caused it.
[[noreturn]] void Fail(const char* what, long detail = 0) {
  std::fprintf(stderr, "base walk: %s (%ld)\n", what, detail);
  std::abort();
}

// VELDC_FUZZ_TRACE=1 tells what the walk did, for looking at one input.
void Trace(const char* what, long a, long b = 0) {
  // The environment is read once per process, and any value turns tracing on, even 0.
  static const bool on = std::getenv("VELDC_FUZZ_TRACE") != nullptr;
  if (on) std::fprintf(stderr, "walk: %s %ld %ld\n", what, a, b);
}

// Bytes past the end count as 0, so a short or empty steering part still gives a full set of
// choices.
uint8_t At(std::string_view bytes, size_t i) {
  return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
}

// Reads from the current text position to the end. The limit turns a driver that never reports the
// end into a failure instead of a hang.
std::string ReadAllText(poster::MessageArea& area) {
  std::string text;
  while (!area.AtTextEnd()) {
    text += static_cast<char>(area.ReadChar());
    if (text.size() > kMaxTextChars) Fail("the text never ends", static_cast<long>(text.size()));
  }
  return text;
}

void ReadWrapped(poster::MessageArea& area, uint16_t width) {
  // ReadAllText has left the position at the end, so without this the loop would not read a single
  // line.
  area.SetTextPosition(0);
  for (size_t lines = 0; !area.AtTextEnd(); ++lines) {
    std::string line = area.ReadWrappedLine(width);
    if (line.size() > width)
      Fail("a wrapped line is longer than asked", static_cast<long>(line.size()));
    if (lines > kMaxTextChars) Fail("wrapped lines never end", static_cast<long>(lines));
    (void)area.LastLineWrapped();
  }
}

// ReadHeader must come before the getters and ReadText before the text readers. The values are
// thrown away, as damaged files may hold anything; the point is that each call returns.
void ReadMessage(poster::MessageArea& area, const WalkChoices& choices, const WalkHooks& hooks) {
  area.ReadHeader();
  (void)area.GetFrom();
  (void)area.GetTo();
  (void)area.GetSubject();
  (void)area.GetDate();
  (void)area.GetTime();
  (void)area.GetCost();
  (void)area.GetReplyTo();
  (void)area.GetFirstReply();
  (void)area.GetNextReply();
  (void)area.GetDisplayNumber();
  poster::FidoAddress address;
  area.GetOrigAddress(address);
  area.GetDestAddress(address);
  (void)(area.IsLocal() + area.IsCrash() + area.IsKillSent() + area.IsSent() + area.IsFileAttach() +
         area.IsReceiptRequest() + area.IsAuditRequest() + area.IsReceipt() + area.IsFileRequest() +
         area.IsReceived() + area.IsPrivate() + area.IsDeleted() + area.IsEcho());
  area.ReadText();
  (void)ReadAllText(area);
  ReadWrapped(area, choices.wrapAt);
  if (hooks.afterText) hooks.afterText();
}

// Walks from the start in one direction; the numbers found must move that way.
void Walk(poster::MessageArea& area, const WalkChoices& choices, const WalkHooks& hooks,
          int32_t start, bool forward) {
  area.FindFrom(start);
  int32_t last = 0;
  for (int step = 0; step < kMaxSteps && area.Found(); ++step) {
    int32_t number = area.GetPosition();
    // Strict order is checked from the second message on: after 3, a forward walk must find at
    // least 4 and a backward walk at most 2. With walkLimit set, the order is ignored and only the
    // number of steps counts.
    if (hooks.walkLimit) {
      if (step > hooks.walkLimit()) Fail("the walk does not end", step);
    } else if (step > 0 && (forward ? number <= last : number >= last)) {
      Fail(forward ? "FindNext did not move forwards" : "FindPrevious did not move backwards",
           number);
    }
    last = number;
    Trace(forward ? "forward at" : "backward at", number);
    ReadMessage(area, choices, hooks);
    if (forward) {
      area.FindNext();
    } else {
      area.FindPrevious();
    }
  }
}

// The number is compared as well as Found, since a search could stop at another message. The text
// only has to contain the saved line, which leaves room for anything the driver adds.
void ExpectSaved(poster::MessageArea& area, int32_t number, const char* how) {
  area.FindFrom(number);
  if (!area.Found() || area.GetPosition() != number) {
    std::fprintf(stderr, "base walk: %s:\n", how);
    Fail("the saved message is not found", number);
  }
  area.ReadHeader();
  if (area.GetFrom() != kFrom || area.GetTo() != kTo || area.GetSubject() != kSubject) {
    std::fprintf(stderr, "base walk: %s:\n", how);
    Fail("the saved header does not read back", number);
  }
  area.ReadText();
  if (ReadAllText(area).find(kLine) == std::string::npos) {
    std::fprintf(stderr, "base walk: %s:\n", how);
    Fail("the saved text does not read back", number);
  }
}

// True when the message was saved; *number is its number.
bool Save(poster::MessageArea& area, int32_t* number) {
  area.BeginMessage();
  area.WriteLine(kLine);
  area.SetFrom(kFrom);
  area.SetTo(kTo);
  area.SetSubject(kSubject);
  area.SetDate("06-15-95");
  area.SetTime("14:30");
  area.SetLocal(true);
  area.SetOrigAddress({});
  area.SetDestAddress({});
  // A refusal is a valid answer from a damaged base; only a reported success is checked
  // afterwards. The new message is then taken to be the one with the highest number.
  uint16_t rc = area.Save();
  *number = area.GetHighNumber();
  Trace("save", rc, *number);
  return rc == 0;
}

}  // namespace

// The bytes 01 03 02 00 00 4e give start 1, user 3, last read 2, both actions on, and width 78 %
// 100 + 1 = 79. Start and last read are signed, so ff gives start -1. The two flag bits switch
// actions off, so missing bytes leave them on, and the width stays within 1 to 100.
WalkChoices ChoicesFrom(std::string_view bytes) {
  WalkChoices c;
  c.start = static_cast<int8_t>(At(bytes, 0));
  c.user = At(bytes, 1);
  c.lastRead = static_cast<int16_t>(At(bytes, 2) | (At(bytes, 3) << 8));
  c.save = (At(bytes, 4) & 1) == 0;
  c.setLastRead = (At(bytes, 4) & 2) == 0;
  c.wrapAt = static_cast<uint16_t>(At(bytes, 5) % 100 + 1);
  return c;
}

void WalkBase(poster::MessageArea& area, const WalkChoices& choices, const WalkHooks& hooks) {
  uint16_t opened = area.Open();
  Trace("open", opened, area.GetHighNumber());
  // Damaged files may well be refused, so this ends the walk without a failure, but the area is
  // still closed.
  if (opened != 0) {
    area.Close();
    return;
  }
  // Taken before the walks and the save, as the starting point of the backward walk.
  int32_t high = area.GetHighNumber();
  (void)area.CountMessages();
  (void)area.GetBoard();
  Walk(area, choices, hooks, choices.start, true);
  Walk(area, choices, hooks, high, false);

  area.FindAddressedFirst("Sysop", "Walk Reader");
  int32_t last = 0;
  for (int step = 0; step < kMaxSteps && area.AddressedFound(); ++step) {
    int32_t number = area.GetPosition();
    // The same rule as in Walk, though this search only goes forwards.
    if (hooks.walkLimit) {
      if (step > hooks.walkLimit()) Fail("the addressed search does not end", step);
    } else if (step > 0 && number <= last) {
      Fail("FindAddressedNext did not move forwards", number);
    }
    last = number;
    Trace("addressed at", number);
    area.ReadHeader();
    area.FindAddressedNext();
  }

  (void)area.GetLastRead(choices.user);
  if (choices.setLastRead) {
    // The record is read again but not compared; the calls only have to cope with whatever the
    // file holds.
    area.SetLastRead(choices.user, choices.lastRead);
    (void)area.GetLastRead(choices.user);
  }
  int32_t saved = 0;
  bool wasSaved = choices.save && Save(area, &saved);
  if (wasSaved) ExpectSaved(area, saved, "by the area that saved it");
  // Closed before a second area opens the base, so that the check below sees what reached the
  // files and not what this area holds in memory.
  area.Close();
  if (wasSaved && hooks.fresh) {
    auto again = hooks.fresh();
    if (!again || again->Open() != 0) Fail("the base does not open again after a save", saved);
    ExpectSaved(*again, saved, "by a new area");
    again->Close();
  }
}

void ExpectOnlyFiles(const std::vector<std::string>& allowed) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ScratchDir(), ec)) {
    // Leaves the path relative to the scratch directory, in the form the allowed names have. The
    // iterator also yields directories, so a base with a subdirectory must list that as well as
    // its files.
    std::string name = entry.path().string().substr(ScratchDir().size());
    bool known = false;
    for (const std::string& a : allowed) known = known || name == a;
    if (!known) {
      std::fprintf(stderr, "base walk: the driver left %s\n", name.c_str());
      std::abort();
    }
    // Inputs are at most 64 KiB, the last-read records of 256 users about 560 KiB.
    constexpr uintmax_t kMaxFileSize = 4u << 20;
    // The limit is 4 MiB, and it applies to regular files only.
    if (entry.is_regular_file(ec) && entry.file_size(ec) > kMaxFileSize) {
      std::fprintf(stderr, "base walk: %s grew to %ju bytes\n", name.c_str(),
                   static_cast<uintmax_t>(entry.file_size(ec)));
      std::abort();
    }
  }
}

void UseFuzzSettings() {
  // A static local, so the settings are installed on the first call and stay for the rest of the
  // process; later calls change nothing.
  static std::unique_ptr<poster::ScopedPosterSettings> settings = [] {
    poster::PosterSettings s;
    s.commitAfterSave = false;
    s.wait = [](int) { Fail("a retrying helper waited on files nobody else holds"); };
    return std::make_unique<poster::ScopedPosterSettings>(s);
  }();
}

}  // namespace veldc::fuzz
