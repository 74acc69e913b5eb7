/*
 * Declares the DoorIo implementation that the program's entry point hands to the door, so that
 * door code works against the interface and needs no kit call for its input and output.
 */
#pragma once

#include "door/door_io.h"

// DoorIo on the door kit.

namespace veldc::door {

class KitDoorIo final : public DoorIo {
 public:
  void Start() override;
  void Print(std::string_view text) override;
  void LocalPrint(std::string_view text) override;
  void ClearScreen() override;
  void SetColour(uint8_t attribute) override;
  char GetAnswer(std::string_view allowed) override;
  std::string InputLine(int maxLength, unsigned char lowest, unsigned char highest) override;
  void ClearKeyboard() override;
  bool SendFile(std::string_view name) override;
  bool OpenLog() override;
  void Log(std::string_view text) override;
  void SetPersonality(std::string_view name) override;
  void Page() override;
  void Yield() override;
  void Flush() override;
  void DebugLog(std::string_view text) override;
  bool WriteBack(std::string* problem) override;
  // A default argument follows the static type: a call through a DoorIo reference takes the
  // default declared there, not this one, so the two should agree.
  ProgramRun RunProgram(const std::vector<std::string>& argv,
                        const ProgramOptions& options = {}) override;
  void ApplyByHand(std::string_view reason) override;
};

}  // namespace veldc::door
