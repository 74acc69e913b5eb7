#pragma once

#include "setup/setup_session.h"

// The five pull-down menus under the bar and the moves between them.

namespace veldc::setup {

// Runs the menus until the sysop leaves (Exit w/o Save, Save & Exit, F10 in the File
// menu) or no key can come any more. Saving happens inside; the caller shows the exit
// banner.
void RunMenuBar(SetupSession& session);

}  // namespace veldc::setup
