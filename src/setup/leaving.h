#pragma once

#include <string>

#include "setup/setup_session.h"

// The ways out of the setup.

namespace veldc::setup {

// Before Save & Exit: lists what will not work with the record in a dialog. Values
// out of range must be corrected first (false: back to the menus); the rest may be
// saved anyway (S) or taken back to the menus (B, Esc, Enter). True to save; true at
// once when nothing is wrong.
bool ConfirmSave(SetupSession& session);

// Writes VDCSETUP.CFG and VELDCHIT.CFG from the record, in the saving box. A file that
// could not be written is named in session.messages and makes the exit code 1.
void SaveAndExit(SetupSession& session);

// Puts back the screen found at start-up and writes the farewell line under the
// cursor as it was.
void ShowExitBanner(SetupSession& session);

// The farewell line as console text (CP437), for a terminal whose own screen comes
// back when the setup's screen goes.
std::string ExitBannerText();

}  // namespace veldc::setup
