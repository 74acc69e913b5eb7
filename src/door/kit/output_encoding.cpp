/*
 * Turns door text and display files into the bytes for a terminal or a plain file. SplitColourText
 * separates runs of text from colours, and the runs go through AppendText, the one place where
 * CP437 becomes UTF-8.
 */
#include "door/kit/output_encoding.h"

#include "shared/cp437.h"

namespace veldc::kit {

void AppendText(std::string_view cp437, const TerminalEncoding& encoding, std::string* out) {
  if (encoding.utf8)
    shared::AppendCp437AsUtf8(cp437, out);
  else
    out->append(cp437);
}

// Text without a colour description leaves *attribute as it was.
std::string EncodeDoorText(std::string_view text, const TerminalEncoding& encoding,
                           uint8_t* attribute) {
  std::string out;
  SplitColourText(
      text, [&](std::string_view run) { AppendText(run, encoding, &out); },
      [&](uint8_t colour) {
        *attribute = colour;
        out += ColourSequence(encoding.emulation, colour);
      });
  return out;
}

std::string EncodeDisplayFile(std::string_view bytes, bool avatarFile, bool utf8) {
  size_t eof = bytes.find('\x1a');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  int rawBytes = 0;  // parameter bytes of an AVATAR code still to pass unchanged
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (rawBytes > 0) {
      out.push_back(static_cast<char>(b));
      --rawBytes;
      continue;
    }
    // The attribute byte after this code must pass untouched, since as text it could be converted
    // to several bytes or gain a CR.
    if (avatarFile && b == 0x16 && i + 1 < bytes.size() && bytes[i + 1] == '\x01') {
      out += "\x16\x01";
      ++i;
      rawBytes = 1;  // the attribute
      continue;
    }
    if (avatarFile && b == 0x19) {
      // Repeat: the character (converted like text) and its count.
      out.push_back('\x19');
      if (i + 1 < bytes.size()) {
        AppendText(bytes.substr(i + 1, 1), {Emulation::kAvatar, utf8}, &out);
        ++i;
      }
      // The count is raw: 19 C4 0A for a UTF-8 terminal becomes 19 E2 94 80 0A, whereas a count of
      // 0A read as text would gain a CR.
      rawBytes = 1;
      continue;
    }
    if (b == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      out += "\r\n";
      continue;
    }
    AppendText(bytes.substr(i, 1), {Emulation::kAnsi, utf8}, &out);
  }
  return out;
}

std::string PlainConsoleText(std::string_view text, bool utf8) {
  std::string out;
  // The colour callback is empty, so descriptions vanish and only the runs remain.
  SplitColourText(
      text,
      [&](std::string_view run) {
        std::string kept;
        for (char ch : run)
          if (ch != '\r') kept.push_back(ch);
        AppendText(kept, {Emulation::kAscii, utf8}, &out);
      },
      [](uint8_t) {});
  return out;
}

}  // namespace veldc::kit
