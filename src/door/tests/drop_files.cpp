/*
 * Writes the two drop files that describe a caller to the door, and reads the binary one back to
 * show what the door changed. DORINFO1.DEF is text in which a value is known by its line, while
 * EXITINFO.BBS is a fixed-size image with fields at set offsets. Both writers take the same
 * Caller, so the two files agree.
 */
#include "drop_files.h"

#include "shared/record_bytes.h"
#include "test_support.h"

namespace veldc::door::testing {
namespace {

constexpr size_t kSize = 2363;
// Byte offsets from the start of the file, counted from 0; the writer and the reader share them.
constexpr size_t kName = 241, kAttribute = 675, kFlags = 677, kCredit = 681, kSecurity = 691,
                 kGroup = 726, kSubDate = 1146, kTimeLimit = 1293;

// Stores a length byte and then the text, cut to max characters. max leaves out the length byte:
// "Jane Sample" at 241 puts 11 there and the letters in 242 to 252.
void PutPString(std::string& bytes, size_t at, size_t max, const std::string& text) {
  size_t n = std::min(max, text.size());
  bytes[at] = static_cast<char>(n);
  for (size_t i = 0; i < n; ++i) bytes[at + 1 + i] = text[i];
}

std::string GetPString(const std::string& bytes, size_t at, size_t max) {
  // The length byte is read as unsigned and held to max, so a damaged length cannot pull in the
  // fields behind the string.
  size_t n = std::min<size_t>(static_cast<unsigned char>(bytes[at]), max);
  return bytes.substr(at + 1, n);
}

uint8_t* At(std::string& bytes, size_t at) {
  return reinterpret_cast<uint8_t*>(bytes.data()) + at;
}

}  // namespace

void WriteDorinfo(const std::string& path, const Caller& c) {
  std::string lines = "Harbour Light BBS\r\nPieter\r\nSmit\r\n";
  // A local call is told by port COM0 with speed 0. Both forms have two lines, so the lines after
  // them keep their places.
  lines += c.remote ? "COM1\r\n38400 BAUD,N,8,1\r\n" : "COM0\r\n0 BAUD,N,8,1\r\n";
  lines += "0\r\n" + c.first + "\r\n" + c.last + "\r\nDunedin, NZ\r\n";
  lines += std::string(c.ansi ? "1" : "0") + "\r\n" + std::to_string(c.security) + "\r\n" +
           std::to_string(c.minutes) + "\r\n-1\r\n";
  veldc::testing::WriteFile(path, lines);
}

void WriteExitInfo(const std::string& path, const Caller& c) {
  // Starts as all zeros, so every field not set below reads as zero or as an empty string.
  std::string bytes(kSize, '\0');
  PutPString(bytes, kName, 35, c.first + " " + c.last);
  bytes[kAttribute] = c.ansi ? 0x08 : 0x00;
  for (size_t i = 0; i < 4; ++i) bytes[kFlags + i] = static_cast<char>(c.flags[i]);
  shared::PutI32(At(bytes, kCredit), c.netmailCredit);
  shared::PutU16(At(bytes, kSecurity), c.security);
  shared::PutU16(At(bytes, kGroup), c.group);
  PutPString(bytes, kSubDate, 8, c.subscriptionDate);
  shared::PutU16(At(bytes, kTimeLimit), static_cast<uint16_t>(c.minutes));
  veldc::testing::WriteFile(path, bytes);
}

Caller ReadExitInfo(const std::string& path) {
  std::string bytes = veldc::testing::ReadFile(path);
  Caller c;
  // A file that is too short gives a Caller with its default values, not zeros.
  if (bytes.size() < kSize) return c;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < 4; ++i) c.flags[i] = b[kFlags + i];
  c.netmailCredit = shared::GetI32(b + kCredit);
  c.security = shared::GetU16(b + kSecurity);
  c.group = shared::GetU16(b + kGroup);
  c.subscriptionDate = GetPString(bytes, kSubDate, 8);
  return c;
}

}  // namespace veldc::door::testing
