#pragma once

#include <optional>

#include "door/door_context.h"

// The main menu: keys E, P, ?, Q, G and Y.

namespace veldc::door {

// Y: a remote caller, paging switched on, and the sysop allows paging.
bool CanPage(const kit::KitControl& control, const shared::SetupRecord& setup);
// G: a remote caller and the sysop allows hanging up from the door.
bool CanLogoff(const kit::KitControl& control, const shared::SetupRecord& setup);

enum class MenuAction { kStay, kQuit, kLogoff };

// Acts on one key of the menu.
MenuAction HandleMenuKey(DoorContext& ctx, char key);

// Draws the menu (the custom VDCMENU screen or the built-in one), asks for a key and
// acts on it, until the caller leaves. `customMenu` is whether a custom menu is there
// when the caller has just looked (nothing shown or waited for since); every later
// drawing looks again.
MenuAction RunMainMenu(DoorContext& ctx, std::optional<bool> customMenu = std::nullopt);

}  // namespace veldc::door
