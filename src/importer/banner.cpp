/*
 * Draws a three-row frame with the name, title and version centred in it. Everything goes through
 * the console, which drops the colours when it is not on a terminal and converts the CP437 bytes
 * when it wants UTF-8.
 */
#include "importer/banner.h"

#include <string>
#include <string_view>

namespace veldc::importer {
namespace {

constexpr size_t kInside = 78;  // columns between the frame's sides
constexpr std::string_view kName = "VDCUTIL";
constexpr std::string_view kTitle = "VELDCHIT CHIT ID Stock Importer";
constexpr std::string_view kVersion = "Version 1.20";
constexpr std::string_view kBullet = " \xFE ";

void FrameRow(Console& console, char left, char right) {
  console.SetColour(Colour::kBlue);
  console.Print(std::string(1, left) + std::string(kInside, '\xCD') + right);
  console.SetColour(Colour::kNormal);
  console.Print("\r\n");
}

}  // namespace

void DrawBanner(Console& console) {
  // One CP437 byte is one column, so sizes serve as widths: 7 + 3 + 31 + 3 + 12 = 56, which leaves
  // 22, split 11 and 11. The sum must not exceed kInside, or the unsigned subtraction wraps.
  size_t text = kName.size() + kBullet.size() + kTitle.size() + kBullet.size() + kVersion.size();
  size_t left = (kInside - text) / 2;
  std::string leftPad(left, ' ');
  std::string rightPad(kInside - text - left, ' ');

  FrameRow(console, '\xC9', '\xBB');
  console.SetColour(Colour::kBlue);
  console.Print("\xBA");
  console.SetColour(Colour::kWhite);
  console.Print(leftPad);
  console.Print(kName);
  console.SetColour(Colour::kRed);
  console.Print(kBullet);
  console.SetColour(Colour::kWhite);
  console.Print(kTitle);
  console.SetColour(Colour::kRed);
  console.Print(kBullet);
  console.SetColour(Colour::kWhite);
  console.Print(kVersion);
  console.Print(rightPad);
  console.SetColour(Colour::kBlue);
  console.Print("\xBA");
  console.SetColour(Colour::kNormal);
  console.Print("\r\n");
  FrameRow(console, '\xC8', '\xBC');
}

}  // namespace veldc::importer
