/*
 * Answers an information request and stops there, or else runs the door over the kit and ends
 * through the kit with the result.
 */
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_info.h"
#include "door/kit/kit.h"
#include "door/kit_door_io.h"

int main(int argc, char** argv) {
  if (veldc::shared::AnswerInfoRequest(argc, argv, veldc::door::kDoorInfo)) return 0;
  veldc::door::KitDoorIo io;
  veldc::door::Door door(io, veldc::kit::Control());
  veldc::door::ExitRequest exit = door.Run(std::vector<std::string>(argv + 1, argv + argc));
  veldc::kit::KitExit(exit.errorlevel, exit.hangUp);
}
