#pragma once

#include "setup/setup_session.h"

// The Manager menu's "Access Levels": the ten slots of ACCESS.DAT and the Level Option
// Editor on one of them. Every change is on disk when the slot's form is left.

namespace veldc::setup {

void RunOptionList(SetupSession& session);

}  // namespace veldc::setup
