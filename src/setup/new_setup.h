#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/setup_record.h"

// The record of a new installation: the built-in defaults, or what a front-end
// mailer's own setup file says about the system.

namespace veldc::setup {

struct MailerDefaults {
  std::string hudsonPath;
  std::string swapDir;
  std::string sysopName;
  std::string systemName;
  std::string phoneNumber;
  std::string netAddress;  // "zone:net/node.point"
};

// The mailer's fields from the first bytes of its setup file.
MailerDefaults DecodeMailerSetup(std::string_view bytes);

// The mailer setup named by IM (its FD.SYS) or else FD (its SETUP.FD); nothing when
// neither is set or the file does not open.
std::optional<MailerDefaults> ReadMailerSetup();

// The record a new setup in `dir` starts with.
shared::SetupRecord NewSetup(std::string_view dir, const std::optional<MailerDefaults>& mailer);

}  // namespace veldc::setup
