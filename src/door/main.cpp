/*
 * Starts the door program: information requests and unknown switches are answered before any door
 * object exists, then the door runs on the kit, and KitExit receives the errorlevel and hang-up
 * choice it returned.
 */
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door.h"
#include "door/door_info.h"
#include "door/kit/kit.h"
#include "door/kit_door_io.h"

int main(int argc, char** argv) {
  if (veldc::shared::AnswerInfoRequest(argc, argv, veldc::door::kDoorInfo)) return 0;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto unknown = veldc::door::ParseCommandLine(args).unknown)
    return veldc::shared::RefuseSwitch(veldc::door::kDoorInfo, *unknown);
  veldc::door::KitDoorIo io;
  veldc::door::Door door(io, veldc::kit::Control());
  veldc::door::ExitRequest exit = door.Run(args);
  veldc::kit::KitExit(exit.errorlevel, exit.hangUp);
}
