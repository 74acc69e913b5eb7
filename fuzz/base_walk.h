#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "poster/message_area.h"

// What every message base target does with a base that the input shaped: reads it the
// way the poster, the lister and a mail reader do, then posts into it, and checks what
// must hold whatever the files held.

namespace veldc::fuzz {

// How the walk is steered: a few bytes of the input pick where the searches start,
// which user's last-read record is used and whether a message is saved.
struct WalkChoices {
  int32_t start = 1;
  int32_t user = 0;
  int32_t lastRead = 0;
  bool save = true;
  bool setLastRead = true;
  uint16_t wrapAt = 79;
};

WalkChoices ChoicesFrom(std::string_view bytes);

struct WalkHooks {
  // Called after each ReadText: the driver's own text readers.
  std::function<void()> afterText;
  // For a base whose numbers are kept apart from the messages' places (a damaged one
  // may hold them out of order): the messages a walk may visit before it must end.
  // Without it, each step must move the number the walk's way.
  std::function<int64_t()> walkLimit;
  // A new, located area of the same base: a saved message must also read back
  // through it, from what the files hold.
  std::function<std::unique_ptr<poster::MessageArea>()> fresh;
};

// Opens the area (already located), reads every message reachable forwards and
// backwards, searches addressed mail, reads and writes the last-read record, saves a
// message when told and checks that it reads back, then closes. Aborts when a search
// stands still, the walk runs away or a saved message does not read back.
void WalkBase(poster::MessageArea& area, const WalkChoices& choices, const WalkHooks& hooks = {});

// Aborts when the scratch directory holds anything but the named files (the driver
// wrote where its base does not live), or a file grew far beyond what one input and
// one post can make (a damaged offset was written to).
void ExpectOnlyFiles(const std::vector<std::string>& allowed);

// Settings for the targets: nothing committed to disk, and no retrying helper ever
// waits (nobody else holds these files, so a wait is a fault).
void UseFuzzSettings();

}  // namespace veldc::fuzz
