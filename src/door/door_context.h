#pragma once

#include <functional>
#include <string>
#include <vector>

#include "door/account_file.h"
#include "door/door_io.h"
#include "door/expiry_date.h"
#include "door/kit/kit.h"
#include "door/open_retry.h"
#include "shared/access_option.h"
#include "shared/setup_record.h"

// What the door holds for the whole call.

namespace veldc::door {

struct DoorContext {
  DoorContext(DoorIo& doorIo, kit::KitControl& kitControl);

  DoorIo& io;
  kit::KitControl& control;
  FileOpener opener;  // every shared file goes through it; waiting yields to the kit
  shared::SetupRecord setup;
  std::vector<shared::AccessOption> options;
  Account account;
  bool accountLoaded = false;
  std::string filesDir;                 // the door directory as the files are opened ("": current)
  std::function<CalendarDate()> today;  // the local date
};

// The door's own files in filesDir.
std::string DoorFile(const DoorContext& ctx, std::string_view name);

// Rewrites the caller's record; on failure tells the caller (and the log) and waits
// for ENTER. The record in memory keeps its values either way.
bool SaveAccount(DoorContext& ctx);

}  // namespace veldc::door
