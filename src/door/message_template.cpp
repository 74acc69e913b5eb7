#include "door/message_template.h"

#include <optional>

#include "door/text_format.h"
#include "shared/caller_text.h"

namespace veldc::door {
namespace {

constexpr unsigned char kTemplateEnd = 0xFF;

// Eight flags, flag 1 first: "X" set, "-" clear.
std::string FlagText(uint8_t flags) {
  std::string text;
  for (int bit = 0; bit < 8; ++bit) text += (flags >> bit) & 1 ? 'X' : '-';
  return text;
}

std::optional<std::string> CodeValue(char code, const kit::KitControl& c) {
  switch (code) {
    case '3':
      return c.CallerHandle;
    case '4':
      return c.FirstCallDate;
    case '5':
      return c.BirthDate;
    case '6':
      return c.SubscriptionDate;
    case 'A':
      return c.CallerName;
    case 'B':
      return c.CallerLocation;
    case 'D':
      return c.DataPhone;
    case 'E':
      return c.VoicePhone;
    case 'H':
    case 'I':
    case 'J':
    case 'K':
      return FlagText(c.CallerFlags[static_cast<size_t>(code - 'H')]);
    case 'L':
      return Format("%ld", static_cast<long>(c.NetmailCredit));
    case 'O':
      return Format("%u", static_cast<unsigned>(c.SecurityLevel));
    case 'P':
      return Format("%u", static_cast<unsigned>(c.CallerGroup));
    default:
      return std::nullopt;
  }
}

// A value as message text. A control character in it would end the line or begin a
// control line for the poster, so it is left out.
std::string Clean(std::string_view value) {
  return shared::WithoutControlCharacters(value);
}

bool AtLineStart(const std::string& text) {
  return text.empty() || text.back() == '\n' || text.back() == '\r';
}

// A line the poster sees starting with "%" sets a message field (a new addressee, say);
// a caller's value must not do that, so one that would is moved by a blank.
void AppendValue(std::string& text, std::string_view value) {
  if (AtLineStart(text) && !value.empty() && value[0] == '%') text += ' ';
  text += Clean(value);
}

// Reads the template the way a DOS text-mode read does, up to its end or a 0xFF byte.
class TemplateReader {
 public:
  explicit TemplateReader(std::string_view bytes) : bytes_(bytes) {}
  bool Next(char* byte) {
    if (at_ >= bytes_.size()) return false;
    char c = bytes_[at_++];
    if (static_cast<unsigned char>(c) == kTemplateEnd) {
      at_ = bytes_.size();
      return false;
    }
    if (c == '\r' && at_ < bytes_.size() && bytes_[at_] == '\n') c = bytes_[at_++];
    *byte = c;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

std::string PrivilegesTail(const kit::KitControl& c) {
  std::string text;
  for (size_t set = 0; set < c.CallerFlags.size(); ++set) {
    text += Format("\n            Flags %c :", static_cast<char>('A' + set));
    text += FlagText(c.CallerFlags[set]);
  }
  text += Format("\n\n     NetMail Credits: %ld", static_cast<long>(c.NetmailCredit));
  text += Format("\n\n This Access Expires: %s", Clean(c.SubscriptionDate).c_str());
  return text;
}

}  // namespace

std::string ExpandTemplate(std::string_view templateBytes, const kit::KitControl& caller) {
  TemplateReader reader(templateBytes);
  std::string text;
  for (char byte; reader.Next(&byte);) {
    if (byte != kTemplateCode) {
      text += byte;
      continue;
    }
    char code;
    if (!reader.Next(&code)) {
      text += kTemplateCode;
      break;
    }
    if (std::optional<std::string> value = CodeValue(code, caller)) {
      AppendValue(text, *value);
    } else {
      text += kTemplateCode;
      text += code;
    }
  }
  return DosText(text);
}

std::string BuiltInSysopText(const kit::KitControl& caller) {
  std::string text =
      Format("\n User %s now has following access privilages\n", Clean(caller.CallerName).c_str());
  text += Format("\n      Security Level: %u\n", static_cast<unsigned>(caller.SecurityLevel));
  return DosText(text + PrivilegesTail(caller));
}

std::string BuiltInCallerText(const kit::KitControl& caller) {
  std::string text = Format("\n %s: \n", Clean(caller.CallerName).c_str());
  text += "\n You now has following access privilages\n";
  text += Format("\n\n      Security Level: %u\n", static_cast<unsigned>(caller.SecurityLevel));
  return DosText(text + PrivilegesTail(caller));
}

}  // namespace veldc::door
