#pragma once

#include <string>
#include <vector>

#include "door/door_context.h"

// The door from start-up to the caller's choice to leave.

namespace veldc::door {

struct ExitRequest {
  int errorlevel = 0;  // -1 reaches the BBS as 255
  bool hangUp = false;
};

constexpr int kErrorlevelNoSetup = 13;
constexpr int kErrorlevelNoOption = -1;
constexpr int kErrorlevelNoAccount = 1;

class Door {
 public:
  Door(DoorIo& io, kit::KitControl& control) : ctx_(io, control) {}

  // Start-up and the main menu; returns how the door is to end. From the moment the
  // log is open the control record's BeforeExitHook runs Leave().
  ExitRequest Run(const std::vector<std::string>& args);

  // The leaving routine.
  void Leave();

  DoorContext& context() { return ctx_; }

 private:
  ExitRequest WithoutSetup(const std::string& reason);
  // The caller has a door on another node: told so, and back to the BBS.
  ExitRequest AlreadyInTheDoor();
  // A message base type the door does not know: logged, and the door ends.
  ExitRequest WithUnknownMessageBase(uint16_t type);
  void AskLocalName();

  DoorContext ctx_;
};

}  // namespace veldc::door
