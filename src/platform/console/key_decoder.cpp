#include "platform/console/key_decoder.h"

#include "platform/cp437.h"

namespace veldc::console {
namespace {

constexpr char kEsc = '\x1B';

bool IsFinalByte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
bool CtrlOrAlt(int modifier) {
  return modifier > 1 && ((modifier - 1) & 6) != 0;
}

// Keys of the "CSI n ~" form.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 4:
    case 8:
      return scan::kEnd;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return static_cast<uint8_t>(scan::kF1 + n - 11);
  if (n >= 17 && n <= 21) return static_cast<uint8_t>(scan::kF1 + 5 + n - 17);
  return 0;
}

// Keys of the "CSI x" and "SS3 x" forms.
uint8_t LetterKey(char final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(scan::kF1 + (final - 'P'));
    default:
      return 0;
  }
}

}  // namespace

uint8_t WithCtrl(uint8_t scanCode) {
  switch (scanCode) {
    case scan::kLeft:
      return scan::kCtrlLeft;
    case scan::kRight:
      return scan::kCtrlRight;
    case scan::kHome:
      return scan::kCtrlHome;
    case scan::kEnd:
      return scan::kCtrlEnd;
    default:
      return scanCode;
  }
}

bool AlternativeKey(char c, KeyEvent* key) {
  if (c == '0') {
    *key = ExtendedKey(scan::kF10);
  } else if (c >= '1' && c <= '9') {
    *key = ExtendedKey(static_cast<uint8_t>(scan::kF1 + (c - '1')));
  } else if (c == 'b' || c == 'B') {
    *key = ExtendedKey(scan::kCtrlLeft);
  } else if (c == 'f' || c == 'F') {
    *key = ExtendedKey(scan::kCtrlRight);
  } else if (c == '<') {
    *key = ExtendedKey(scan::kCtrlHome);
  } else if (c == '>') {
    *key = ExtendedKey(scan::kCtrlEnd);
  } else if (c == 'i' || c == 'I') {
    *key = ExtendedKey(scan::kIns);
  } else {
    return false;
  }
  return true;
}

namespace {

// Parameters of a control sequence, "1;5" and the like; missing ones are 0.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values(1, 0);
  for (char c : text) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = values.back() * 10 + (c - '0');
      if (values.back() > 9999) values.back() = 9999;
    }
  }
  return values;
}

size_t Utf8Length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

KeyDecoder::KeyDecoder(int64_t escapeWaitMs, bool utf8)
    : escapeWaitMs_(escapeWaitMs), utf8_(utf8) {}

void KeyDecoder::AddSequence(std::string_view bytes, KeyEvent key) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return;
  for (Sequence& s : table_) {
    if (s.bytes == bytes) return;  // the first naming wins
  }
  table_.push_back({std::string(bytes), key});
}

KeyEvent KeyDecoder::NextKey() {
  KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
  buffer_.append(bytes);
  while (!buffer_.empty() && DecodeOne(false)) {
  }
  // A sequence split between two reads keeps the time its first part came.
  if (buffer_.empty()) {
    pendingSince_ = -1;
  } else if (pendingSince_ < 0) {
    pendingSince_ = nowMs;
  }
}

int64_t KeyDecoder::WaitMs(int64_t nowMs) const {
  if (pendingSince_ < 0) return -1;
  const int64_t left = pendingSince_ + escapeWaitMs_ - nowMs;
  return left < 0 ? 0 : left;
}

void KeyDecoder::Expire(int64_t nowMs) {
  if (pendingSince_ < 0 || nowMs < pendingSince_ + escapeWaitMs_) return;
  // What waited is decided now; anything after it starts afresh.
  if (!buffer_.empty()) DecodeOne(true);
  while (!buffer_.empty() && DecodeOne(false)) {
  }
  pendingSince_ = buffer_.empty() ? -1 : nowMs;
}

size_t KeyDecoder::MatchTable(bool* partial) const {
  size_t best = 0;
  *partial = false;
  for (const Sequence& s : table_) {
    if (buffer_.size() >= s.bytes.size()) {
      if (buffer_.compare(0, s.bytes.size(), s.bytes) == 0 && s.bytes.size() > best) {
        best = s.bytes.size();
      }
    } else if (s.bytes.compare(0, buffer_.size(), buffer_) == 0) {
      *partial = true;
    }
  }
  return best;
}

bool KeyDecoder::DecodeOne(bool expired) {
  const auto b = static_cast<uint8_t>(buffer_[0]);
  if (b == static_cast<uint8_t>(kEsc)) return DecodeEscape(expired);
  if (utf8_ && b >= 0x80) {
    const size_t length = Utf8Length(b);
    size_t valid = 1;
    while (valid < length && valid < buffer_.size() &&
           (static_cast<uint8_t>(buffer_[valid]) & 0xC0) == 0x80) {
      ++valid;
    }
    if (valid < length && valid == buffer_.size() && !expired) return false;
    if (length == 1 || valid < length) {
      buffer_.erase(0, 1);  // not UTF-8: dropped
      return true;
    }
    char32_t code = b & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) code = (code << 6) | (buffer_[i] & 0x3F);
    buffer_.erase(0, length);
    // A character code page 437 does not have is dropped rather than typed as "?".
    const uint8_t character = platform::UnicodeToCp437(code);
    if (character != '?') Emit(CharKey(character));
    return true;
  }
  buffer_.erase(0, 1);
  switch (b) {
    case 0:
      break;  // Ctrl+Space and the like: nothing
    case 0x7F:
      Emit(CharKey(kBackspace));
      break;
    case '\n':
      Emit(CharKey(kEnter));
      break;
    default:
      Emit(CharKey(b));
      break;
  }
  return true;
}

bool KeyDecoder::DecodeEscape(bool expired) {
  bool partial = false;
  const size_t matched = MatchTable(&partial);
  if (partial && !expired) return false;
  if (matched > 0) {
    for (const Sequence& s : table_) {
      if (s.bytes.size() == matched && buffer_.compare(0, matched, s.bytes) == 0) {
        Emit(s.key);
        break;
      }
    }
    buffer_.erase(0, matched);
    return true;
  }
  if (buffer_.size() == 1) {
    if (!expired) return false;
    buffer_.erase(0, 1);
    Emit(CharKey(kEscape));
    return true;
  }
  const char second = buffer_[1];
  if (second == '[' || second == 'O') {
    // Linux console F1-F5: Esc [ [ A to E.
    if (second == '[' && buffer_.size() >= 3 && buffer_[2] == '[') {
      if (buffer_.size() < 4) {
        if (!expired) return false;
      } else {
        const char f = buffer_[3];
        if (f >= 'A' && f <= 'E') Emit(ExtendedKey(static_cast<uint8_t>(scan::kF1 + (f - 'A'))));
        buffer_.erase(0, 4);
        return true;
      }
    }
    size_t end = 2;
    while (end < buffer_.size() && !IsFinalByte(static_cast<uint8_t>(buffer_[end]))) {
      // Only parameters and intermediates belong to a sequence; anything else ends it.
      const auto c = static_cast<uint8_t>(buffer_[end]);
      if (c < 0x20 || c > 0x3F) break;
      ++end;
    }
    if (end >= buffer_.size()) {
      if (!expired) return false;
      // A sequence cut short: the Esc counts alone, the rest as typed.
      buffer_.erase(0, 1);
      Emit(CharKey(kEscape));
      return true;
    }
    const char final = buffer_[end];
    if (!IsFinalByte(static_cast<uint8_t>(final))) {
      buffer_.erase(0, end);  // a broken sequence is dropped
      return true;
    }
    const std::vector<int> p = Parameters(std::string_view(buffer_).substr(2, end - 2));
    buffer_.erase(0, end + 1);
    uint8_t code = 0;
    int modifier = 0;
    if (second == 'O') {
      // Application keypad: Enter and the digits; rxvt's Ctrl cursor keys.
      if (final == 'M') {
        Emit(CharKey(kEnter));
        return true;
      }
      if (final >= 'j' && final <= 'y') {
        Emit(CharKey(static_cast<uint8_t>("*+,-./0123456789"[final - 'j'])));
        return true;
      }
      if (final == 'd' || final == 'c') {
        Emit(ExtendedKey(final == 'd' ? scan::kCtrlLeft : scan::kCtrlRight));
        return true;
      }
      code = LetterKey(final);
      modifier = p[0];
    } else if (final == '~' || final == '^' || final == '$' || final == '@') {
      code = TildeKey(p[0]);
      modifier = p.size() > 1 ? p[1] : 1;
      if (final == '^') modifier = 5;  // rxvt's Ctrl form
    } else {
      code = LetterKey(final);
      // "CSI 1 ; 5 D" (xterm) or the older "CSI 5 D".
      modifier = p.size() > 1 ? p[1] : p[0];
    }
    if (code == 0) return true;  // a sequence of no key of ours (mouse, focus)
    if (CtrlOrAlt(modifier)) code = WithCtrl(code);
    Emit(ExtendedKey(code));
    return true;
  }
  KeyEvent alternative;
  if (AlternativeKey(second, &alternative)) {
    buffer_.erase(0, 2);
    Emit(alternative);
    return true;
  }
  // Esc followed by a key that is no alternative: both, as typed.
  buffer_.erase(0, 1);
  Emit(CharKey(kEscape));
  return true;
}

}  // namespace veldc::console
