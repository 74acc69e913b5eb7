/*
 * Makes the first setup record, filled from a mailer's setup file when the environment points to
 * one. ReadMailerSetup finds and reads that file, DecodeMailerSetup picks fields at fixed offsets,
 * and NewSetup lays them over the built-in defaults. A file shorter than expected is still
 * decoded: text beyond its end comes out empty and numbers come out as 0.
 */
#include "setup/new_setup.h"

#include <cstdio>
#include <vector>

#include "platform/environment.h"
#include "platform/file.h"
#include "setup/setup_paths.h"
#include "shared/ascii.h"
#include "shared/record_bytes.h"

namespace veldc::setup {
namespace {

// Enough for each field decoded below; the furthest one ends at 11377 + 25 = 11402.
constexpr size_t kMailerBytes = 14699;
constexpr size_t kMailerText = 40;
constexpr size_t kMailerPhone = 25;

// The text at `offset`, up to its NUL or `length` bytes.
std::string TextAt(std::string_view bytes, size_t offset, size_t length) {
  std::string out;
  for (size_t i = offset; i < bytes.size() && i < offset + length; ++i) {
    if (bytes[i] == '\0') break;
    out += bytes[i];
  }
  return out;
}

int16_t NumberAt(std::string_view bytes, size_t offset) {
  // Bytes beyond the end of the input stay 0, so a short file cannot cause a read outside it.
  uint8_t b[2] = {0, 0};
  for (size_t i = 0; i < 2; ++i)
    if (offset + i < bytes.size()) b[i] = static_cast<uint8_t>(bytes[offset + i]);
  return shared::GetI16(b);
}

std::string Upper(std::string text) {
  for (char& c : text) c = shared::AsciiUpper(c);
  return text;
}

}  // namespace

MailerDefaults DecodeMailerSetup(std::string_view bytes) {
  MailerDefaults m;
  m.hudsonPath = TextAt(bytes, 8311, kMailerText);
  m.swapDir = TextAt(bytes, 9548, kMailerText);
  m.sysopName = TextAt(bytes, 10069, kMailerText);
  m.systemName = TextAt(bytes, 11287, kMailerText);
  m.phoneNumber = TextAt(bytes, 11377, kMailerPhone);
  // Four 16-bit numbers of at most six characters, three separators and the NUL need 28 bytes.
  char address[32];
  std::snprintf(address, sizeof address, "%d:%d/%d.%d", NumberAt(bytes, 9976),
                NumberAt(bytes, 9978), NumberAt(bytes, 9980), NumberAt(bytes, 9982));
  m.netAddress = address;
  return m;
}

// IM wins when both variables are set; if its file does not open, FD is not tried.
std::optional<MailerDefaults> ReadMailerSetup() {
  std::string path;
  if (auto im = platform::GetEnv("IM")) {
    path = InDirectory(Upper(*im), "FD.SYS");
  } else if (auto fd = platform::GetEnv("FD")) {
    path = InDirectory(Upper(*fd), "SETUP.FD");
  } else {
    return std::nullopt;
  }
  platform::File file;
  if (file.Open(path, {platform::Access::kRead, platform::Share::kDenyNone}) != 0)
    return std::nullopt;
  std::vector<char> buffer(kMailerBytes);
  size_t got = 0;
  if (file.Read(buffer.data(), buffer.size(), &got) != 0) return std::nullopt;
  // Only the bytes really read are passed on, so the decoder sees where the file ended.
  return DecodeMailerSetup(std::string_view(buffer.data(), got));
}

shared::SetupRecord NewSetup(std::string_view dir, const std::optional<MailerDefaults>& mailer) {
  shared::SetupRecord r = shared::NewSetupRecord(dir);
  if (mailer) {
    r.HudsonPath = mailer->hudsonPath;
    r.SwapDir = mailer->swapDir;
    r.SysopName = mailer->sysopName;
    r.SystemName = mailer->systemName;
    r.PhoneNumber = mailer->phoneNumber;
    r.NetAddress = mailer->netAddress;
  }
  // Encoded again after the mailer's values are in, so that the image matches the fields.
  r.Image = r.Encode();
  return r;
}

}  // namespace veldc::setup
