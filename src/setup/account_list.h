#pragma once

#include "setup/setup_session.h"

// The Manager menu's "User Editor": the accounts of VELDCHIT.USR, the User Record
// Editor on one of them, delete marks, and the compaction when the list is left.

namespace veldc::setup {

void RunAccountList(SetupSession& session);

}  // namespace veldc::setup
