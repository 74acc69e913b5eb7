/*
 * Turns the bytes of a terminal, one at a time, into key events by a small state machine. A byte
 * either becomes a key at once or moves the state into an escape sequence, whose bytes are
 * swallowed. Since a lone ESC looks like the start of a sequence, the caller has to call Flush
 * with the same clock as Feed to get it out.
 */
#include "door/kit/key_decoder.h"

#include <cctype>

namespace veldc::kit {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kLongestSequence = 16;
constexpr int64_t kSequenceGiveUpMs = 500;

}  // namespace

void KeyDecoder::Normal(uint8_t b, int64_t nowMs, std::deque<KeyEvent>* out) {
  bool wasAfterCr = afterCr_;
  // Only the very next byte can count as the LF of a CR LF.
  afterCr_ = false;
  switch (b) {
    case kEsc:
      state_ = kEscape;
      escapeAt_ = nowMs;
      return;
    case '\r':
      out->push_back({KeyEvent::kChar, '\r'});
      afterCr_ = true;
      return;
    case '\n':
      if (!wasAfterCr) out->push_back({KeyEvent::kChar, '\r'});
      return;
    case 0:
      return;  // padding after CR, and noise
    default:
      out->push_back({KeyEvent::kChar, b});
  }
}

void KeyDecoder::Feed(uint8_t b, int64_t nowMs, std::deque<KeyEvent>* out) {
  switch (state_) {
    case kNormal:
      Normal(b, nowMs, out);
      return;
    case kEscape:
      if (b == '[') {
        state_ = kCsi;
        sequenceLength_ = 0;
      } else if (b == 'O') {
        state_ = kSs3;
      } else if (b == kEsc) {
        out->push_back({KeyEvent::kChar, kEsc});
        escapeAt_ = nowMs;
      } else if (altKeys_ && std::isalnum(b)) {
        // The tests for [ and O come first, so ESC O opens a sequence while ESC o is Alt-O.
        out->push_back({KeyEvent::kAlt, static_cast<uint8_t>(std::toupper(b))});
        state_ = kNormal;
      } else {
        out->push_back({KeyEvent::kChar, kEsc});
        state_ = kNormal;
        Normal(b, nowMs, out);
      }
      return;
    case kCsi:
      if (b >= 0x40 && b <= 0x7E) {
        state_ = kNormal;  // the final byte: the whole sequence is consumed
      } else if (b < 0x20 || b > 0x7E || ++sequenceLength_ > kLongestSequence) {
        // Set before Normal, which enters kEscape again when the byte is an ESC.
        state_ = kNormal;  // not a sequence after all: the byte counts on its own
        Normal(b, nowMs, out);
      }
      return;
    case kSs3:
      state_ = kNormal;
      if (b < 0x20) Normal(b, nowMs, out);
      return;
  }
}

void KeyDecoder::Flush(int64_t nowMs, std::deque<KeyEvent>* out) {
  if (state_ == kEscape && nowMs - escapeAt_ >= kEscapeWaitMs) {
    out->push_back({KeyEvent::kChar, kEsc});
    state_ = kNormal;
  } else if ((state_ == kCsi || state_ == kSs3) && nowMs - escapeAt_ >= kSequenceGiveUpMs) {
    // An unfinished sequence yields no key; its wait also counts from the ESC.
    state_ = kNormal;
  }
}

}  // namespace veldc::kit
