#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "door/door_io.h"

// The door's fixed screen elements: press-ENTER prompts, the framed header of ANSI
// screens, the built-in main menu and the title screen.

namespace veldc::door {

constexpr const char* kDoorVersion = "1.20";

// Waits for ENTER after a prompt at the left margin, or centred.
void PressEnter(DoorIo& io);
void PressEnterCentred(DoorIo& io);

// Characters a caller sees of a text: colour descriptions between backquotes count
// for nothing.
size_t VisibleLength(std::string_view text);

// A double-line box of text lines padded to 60 columns, with a shadow, for ANSI
// callers. `newLineFirst` starts it on a fresh line.
void FramedBanner(DoorIo& io, std::initializer_list<std::string_view> lines, bool newLineFirst);

// A plain header's underline for callers without ANSI.
void PlainUnderline(DoorIo& io);

struct MenuView {
  bool ansi = false;
  int32_t balance = 0;
  bool showPage = false;    // key Y usable now
  bool showLogoff = false;  // key G usable now
};

// The built-in main menu, listing the keys usable at this moment.
void BuiltInMenu(DoorIo& io, const MenuView& view);

// The title shown once before the first custom menu.
void TitleScreen(DoorIo& io);

// The line under the menu that asks for a key.
void MenuPrompt(DoorIo& io, int minutesLeft);

}  // namespace veldc::door
