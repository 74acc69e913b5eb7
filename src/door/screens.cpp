/*
 * Builds the door's screen text and sends it through DoorIo, with colours either described between
 * backquotes in the text or set by number. Nothing is kept between calls: what varies comes in as
 * arguments, so whoever fills MenuView decides which optional keys are listed. The menu and its
 * prompt only print; the key is read elsewhere, while the ENTER prompts wait for an answer
 * themselves.
 */
#include "door/screens.h"

#include "door/text_format.h"

namespace veldc::door {
namespace {

constexpr size_t kBannerWidth = 60;
constexpr uint8_t kSeparatorColour = 0x04;
constexpr uint8_t kPromptColour = 0x0F;
constexpr uint8_t kAnswerColour = 0x02;

std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

void Separator(DoorIo& io, bool ansi) {
  if (ansi) {
    io.SetColour(kSeparatorColour);
    // 79 characters leave the last column of an 80-column screen free, so the row does not wrap
    // before its own line end.
    io.Print("\n\r" + Repeat("\xC4", 79) + "\n\r");
  } else {
    io.Print("\n\r" + Repeat("-", 79) + "\n\r");
  }
}

}  // namespace

void PressEnter(DoorIo& io) {
  io.Print("\n\r`bright white`Press [`bright yellow`ENTER`bright white`] to continue.\n\r");
  io.GetAnswer("\n\r");
}

void PressEnterCentred(DoorIo& io) {
  io.Print(
      "\n\r`bright white`                            Press [`bright yellow`ENTER`bright white`] "
      "to continue.\n\r");
  io.GetAnswer("\n\r");
}

// Each backquote switches counting off or on, so "`white`Hi" gives 2 and an unclosed backquote
// hides the rest. Bytes are counted, one per column.
size_t VisibleLength(std::string_view text) {
  size_t length = 0;
  bool inColour = false;
  for (char c : text) {
    if (c == '`')
      inColour = !inColour;
    else if (!inColour)
      ++length;
  }
  return length;
}

void FramedBanner(DoorIo& io, std::initializer_list<std::string_view> lines, bool newLineFirst) {
  const std::string indent(8, ' ');
  std::string out = newLineFirst ? "\n\r" : "";
  out += "`bright blue`" + indent + "\xC9" + Repeat("\xCD", kBannerWidth) + "\xBB";
  for (std::string_view line : lines) {
    size_t shown = VisibleLength(line);
    // The test keeps the unsigned subtraction from wrapping; a line over 60 columns gets no
    // padding and pushes its right border out.
    std::string padding(shown < kBannerWidth ? kBannerWidth - shown : 0, ' ');
    out += "\n\r`bright blue`" + indent + "\xBA" + "`bright white`" + std::string(line) + padding +
           "`bright blue`" + "\xBA";
  }
  out += "\n\r`bright blue`" + indent + "\xC8" + Repeat("\xCD", kBannerWidth) + "\xBC" + "`white`" +
         "\xB1\xB1";
  // The box spans 62 columns from column 8, so this shadow, two further right, ends under the two
  // shade characters after the corner.
  out += "\n\r`white`" + std::string(10, ' ') + Repeat("\xB1", 62);
  io.Print(out);
}

void PlainUnderline(DoorIo& io) {
  io.Print("\n\r" + std::string(19, ' ') + std::string(57, '='));
}

void BuiltInMenu(DoorIo& io, const MenuView& view) {
  io.ClearKeyboard();
  io.ClearScreen();
  Separator(io, view.ansi);
  io.Print(Format("%s`bright blue`Velda(TM) BBS Online CHIT Registration Door V%s\n\r",
                  std::string(15, ' ').c_str(), kDoorVersion));
  Separator(io, view.ansi);
  io.Print(
      "\n\r\n\r               `bright yellow bright red` E `cyan` Enter CHIT registratoin "
      "Code(s)\n\r");
  io.Print(
      Format("               `bright yellow bright red` P `cyan` Upgrade Access Level (Amount In "
             "Account: $%ld.00)\n\r",
             static_cast<long>(view.balance)));
  io.Print(
      "               `bright yellow bright red` ? `cyan` Help on how this online registration "
      "works\n\r");
  if (view.showPage)
    io.Print("               `bright yellow bright red` Y `cyan` Page The Sysop\n\r");
  io.Print("               `bright yellow bright red` Q `cyan` Return to the BBS\n\r");
  if (view.showLogoff)
    io.Print("               `bright yellow bright red` G `cyan` Logoff (Hangup)\n\r");
}

void TitleScreen(DoorIo& io) {
  io.ClearScreen();
  io.Print(
      Format("\n\r`BRIGHT YELLOW`              VELDFreq - Online CHIT Registration Door V%s\n\r",
             kDoorVersion));
  PressEnter(io);
}

void MenuPrompt(DoorIo& io, int minutesLeft) {
  io.SetColour(kPromptColour);
  // The two backspaces put the cursor on the blank between the brackets, where the key then
  // appears in the answer colour.
  io.Print(Format("\n\r     Please Select (%d mins) [ ]\b\b", minutesLeft));
  io.SetColour(kAnswerColour);
}

}  // namespace veldc::door
