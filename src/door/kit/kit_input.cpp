/*
 * Turns the caller's keys into answers and lines for the door, and carries out the sysop's keys.
 * KitGetAnswer and KitInputLine block in WaitKey; when it returns false they hand back a default
 * or the text so far instead of waiting on.
 */
#include <cctype>

#include "door/kit/kit_state.h"
#include "platform/clock.h"

namespace veldc::kit {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;
constexpr int kSysopTimeStepMinutes = 5;

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

char KitGetAnswer(std::string_view allowed) {
  EnsureStarted();
  for (;;) {
    uint8_t got = 0;
    // Given up on the caller inside the leaving routine: the first key, which the
    // door lists as its safe choice.
    if (!WaitKey(&got)) return allowed.empty() ? '\r' : allowed[0];
    char key = static_cast<char>(got);
    // Case is ignored, but the character comes back as written in `allowed`: with "Yn", a typed y
    // returns Y.
    for (char a : allowed)
      if (Upper(a) == Upper(key)) return a;
    if (key == '\r' && allowed.find('\n') != std::string_view::npos) return '\n';
  }
}

std::string KitInputLine(int maxLength, unsigned char lowest, unsigned char highest) {
  EnsureStarted();
  std::string text;
  for (;;) {
    uint8_t key = 0;
    if (!WaitKey(&key)) return text;
    if (key == '\r') break;
    if (key == kBackspace || key == kDelete) {
      if (!text.empty()) {
        text.pop_back();
        SendPlainText("\b \b");
      }
      continue;
    }
    if (key < 0x20) continue;  // other control keys are no text
    if (key < lowest || key > highest) continue;
    // A full line drops further text without echo; Enter and backspace are handled above and still
    // work.
    if (static_cast<int>(text.size()) >= maxLength) continue;
    text.push_back(static_cast<char>(key));
    SendPlainText(std::string_view(&text.back(), 1));
  }
  SendPlainText("\n\r");
  return text;
}

void KitClearKeyboard() {
  EnsureStarted();
  State().line.ClearKeys();
}

void KitFlush() {
  FlushOutput();
}

void KitYield() {
  EnsureStarted();
  Service();
  WaitOnLine(10);  // also gives the time slice to other programs
  Service();
}

void HandleSysopKey(uint8_t key) {
  KitState& s = State();
  KitControl& c = Control();
  switch (key) {
    case 'C':
      // Paging is tested before chatting. RunChat returns only when the chat is over, so the C
      // that ends a chat arrives in a nested call.
      if (s.paging)
        s.pageAnswered = true;
      else if (s.inChat)
        s.inChat = false;  // asks the running chat to end
      else
        RunChat();
      break;
    case 'H':
      // EndDoor comes back only if an end is already under way, so the status line is not updated
      // then.
      EndDoor(ExitReason::kSysopHangUp);
      return;
    case 'R':
      EndDoor(ExitReason::kSysopReturn);
      return;
    case 'P':
      c.PagingSwitch = static_cast<uint8_t>((c.PagingSwitch + 1) % 3);
      break;
    case 'U':
    case 'D': {
      // Worked out as int and floored before the cast: 3 minutes less 5 gives 0, not -2.
      int minutes = c.MinutesLeft + (key == 'U' ? kSysopTimeStepMinutes : -kSysopTimeStepMinutes);
      c.MinutesLeft = static_cast<int16_t>(minutes < 0 ? 0 : minutes);
      break;
    }
    default:
      break;
  }
  UpdateStatusLine(false);
}

}  // namespace veldc::kit
