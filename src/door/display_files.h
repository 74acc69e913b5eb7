#pragma once

#include <string>
#include <string_view>

// Which of the sysop's display files exist in a directory ("" is the current one).

namespace veldc::door {

// VELDCHIT.A*: the intro shown once at start-up.
bool HasIntroScreen(std::string_view dir);
// VDCMENU.A* or VDCMENU.RIP: a custom main menu instead of the built-in one.
bool HasCustomMenu(std::string_view dir);
// LEVEL<n>.A??: the screen shown after buying option n (1 to 10).
bool HasLevelScreen(std::string_view dir, int option);
// VELDCHIT.HLP: the help screen.
bool HasHelpFile(std::string_view dir);

}  // namespace veldc::door
