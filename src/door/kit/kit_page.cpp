/*
 * Lets the caller page the sysop and runs the chat between them. KitPage asks for a reason and
 * beeps until the page is answered or its time is up; RunChat then takes keys until the chat ends.
 * Both loops watch flags in the shared state, pageAnswered and inChat, which HandleSysopKey
 * changes.
 */
#include "door/kit/colour.h"
#include "door/kit/kit_state.h"
#include "platform/clock.h"

namespace veldc::kit {
namespace {

constexpr int kReasonLength = 60;
constexpr int kBeepIntervalMs = 1000;
constexpr int kChatWidth = 79;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kTab = 0x09;

std::string SysopName() {
  const KitControl& c = Control();
  return c.SysopName.empty() ? std::string("The sysop") : c.SysopName;
}

// A PagingSwitch of 0 refuses pages and 1 accepts them at any hour; any other value goes by the
// configured hours of the weekday, with the time in minutes since midnight, so 18:30 is 1110.
bool SysopAvailableNow(const KitState& s) {
  const KitControl& c = Control();
  if (c.PagingSwitch == 0) return false;
  if (c.PagingSwitch == 1) return true;
  platform::LocalTime now = platform::Now();
  return WithinPagingHours(s.config.pagingHours[static_cast<size_t>(now.weekday % 7)],
                           now.hour * 60 + now.minute);
}

void SetColour(uint8_t attribute) {
  KitState& s = State();
  s.attribute = attribute;
  s.line.Write(ColourSequence(CallerEmulation(), attribute));
  if (s.console.IsTerminal() && !s.console.IsLine())
    s.console.Raw(ColourSequence(Emulation::kAnsi, attribute));
}

}  // namespace

void KitPage() {
  EnsureStarted();
  KitState& s = State();
  if (!SysopAvailableNow(s)) {
    SendDoorText("\n\r`bright white`" + SysopName() +
                 " is not available for chat at this time.\n\r");
    return;
  }
  SendDoorText("\n\r`bright white`Why would you like to chat with the sysop?\n\r`white`> ");
  std::string reason = KitInputLine(kReasonLength, ' ', 255);
  if (reason.empty()) return;
  if (!s.console.IsLine())
    s.console.Show("\n\r \xFE " + Control().CallerName + " is paging you: " + reason + "\n\r");

  SendDoorText("\n\r`bright yellow`Paging " + SysopName() + " ");
  s.paging = true;
  s.pageAnswered = false;
  // pageDuration counts beeps about a second apart, so 20 means roughly 20 seconds of paging.
  for (int beep = 0; beep < s.config.pageDuration && !s.pageAnswered; ++beep) {
    s.console.Beep();
    SendPlainText(".");
    int64_t until = platform::MonotonicMs() + kBeepIntervalMs;
    while (!s.pageAnswered && platform::MonotonicMs() < until) {
      if (!Service()) break;
      WaitOnLine(100);
    }
  }
  // Must be cleared before RunChat: HandleSysopKey tests `paging` first and would take the C meant
  // to end the chat as another answer.
  s.paging = false;
  if (s.pageAnswered) {
    RunChat();
    return;
  }
  SendDoorText("\n\r`bright white`" + SysopName() +
               " is not available right now; please leave a message instead.\n\r");
}

// The sysop and the caller type in turn, each in their colour. On the local keyboard
// both are the same person: Tab passes the turn, ESC (or Alt-C) ends the chat.
void RunChat() {
  KitState& s = State();
  if (s.inChat) return;
  s.inChat = true;
  // Paired with the Resume at the end. The loop is left only by break or by its own condition,
  // never by return, so the pair stays matched.
  s.time.Pause(platform::MonotonicMs());
  uint8_t before = s.attribute;
  SendDoorText("\n\r\n\r`bright white`" + SysopName() + " is here to chat with you.\n\r\n\r");
  bool sysopTurn = true;
  int column = 0;
  SetColour(s.config.chatSysopColour);
  while (s.inChat) {
    // inChat is tested again because it may be cleared while Service runs; without that a key
    // could still be echoed after the chat was ended.
    if (!Service() || !s.inChat) break;
    if (!s.line.HasKey()) {
      WaitOnLine(100);
      continue;
    }
    uint8_t key = s.line.PopKey().code;
    if (key == kEscape) break;
    if (key == kTab) {
      sysopTurn = !sysopTurn;
      SetColour(sysopTurn ? s.config.chatSysopColour : s.config.chatUserColour);
      continue;
    }
    // A character typed at column 79 first starts a new line and is then shown there, leaving
    // column at 1. Enter only starts the line.
    if (key == '\r' || column >= kChatWidth) {
      SendPlainText("\n\r");
      column = 0;
      if (key == '\r') continue;
    }
    if (key == 0x08 || key == 0x7F) {
      if (column > 0) {
        SendPlainText("\b \b");
        --column;
      }
      continue;
    }
    if (key < 0x20) continue;
    SendPlainText(std::string_view(reinterpret_cast<const char*>(&key), 1));
    ++column;
  }
  s.inChat = false;
  SendDoorText("\n\r\n\r`bright white`The chat has ended.\n\r");
  // The turns changed the shared attribute as well as the screen, so the door's own colour is put
  // back in both.
  SetColour(before);
  s.time.Resume(platform::MonotonicMs());
}

void KitSetPersonality(std::string_view name) {
  EnsureStarted();
  State().personality = PersonalityNamed(name);
  UpdateStatusLine(true);
}

}  // namespace veldc::kit
