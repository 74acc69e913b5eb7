#pragma once

#include "setup/setup_session.h"

// The five forms that edit the in-memory setup record. Nothing reaches the disk here:
// Save & Exit writes the record.

namespace veldc::setup {

void RunPathsForm(SetupSession& session);
void RunSiteInfoForm(SetupSession& session);
void RunSystemSetupForm(SetupSession& session);
void RunColoursForm(SetupSession& session);
void RunPagingForm(SetupSession& session);

// The cycles of the System Setup form.
uint16_t NextMessageBaseType(uint16_t type);
uint16_t NextSystemType(uint16_t type);
const char* SystemTypeName(uint16_t type);
// Whether the type shown is the *.MSG directory, whose place is the Hudson path.
bool MessageBaseIsFidoDirectory(uint16_t type);

}  // namespace veldc::setup
