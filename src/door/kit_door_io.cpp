/*
 * Carries the door's input and output to the door kit. KitDoorIo keeps no state of its own: each
 * method hands its arguments to one kit function and passes back what that returns, so the order
 * of calls and their effects are the kit's business. Only printed text and program runs are
 * converted on the way.
 */
#include "door/kit_door_io.h"

#include <string>

#include "door/kit/kit.h"

namespace veldc::door {

// The door's texts are finished before they reach the kit, so they go in as an
// argument: a "%" in a caller's name can never act as a format.
void KitDoorIo::Start() {
  kit::KitStart();
}
void KitDoorIo::Print(std::string_view text) {
  // A string_view need not end in a zero byte, which "%s" relies on, so the text is copied first.
  // The temporary copy lives until the call returns.
  kit::KitPrint("%s", std::string(text).c_str());
}
void KitDoorIo::LocalPrint(std::string_view text) {
  kit::KitLocalPrint("%s", std::string(text).c_str());
}
void KitDoorIo::ClearScreen() {
  kit::KitClearScreen();
}
void KitDoorIo::SetColour(uint8_t attribute) {
  kit::KitSetColour(attribute);
}
char KitDoorIo::GetAnswer(std::string_view allowed) {
  return kit::KitGetAnswer(allowed);
}
std::string KitDoorIo::InputLine(int maxLength, unsigned char lowest, unsigned char highest) {
  return kit::KitInputLine(maxLength, lowest, highest);
}
void KitDoorIo::ClearKeyboard() {
  kit::KitClearKeyboard();
}
bool KitDoorIo::SendFile(std::string_view name) {
  return kit::KitSendFile(name);
}
bool KitDoorIo::OpenLog() {
  return kit::KitOpenLog();
}
void KitDoorIo::Log(std::string_view text) {
  kit::KitLog(text);
}
void KitDoorIo::SetPersonality(std::string_view name) {
  kit::KitSetPersonality(name);
}
void KitDoorIo::Page() {
  kit::KitPage();
}
void KitDoorIo::DebugLog(std::string_view text) {
  kit::KitDebugLog(text);
}

void KitDoorIo::Yield() {
  kit::KitYield();
}

void KitDoorIo::Flush() {
  kit::KitFlush();
}
bool KitDoorIo::WriteBack(std::string* problem) {
  return kit::KitWriteBack(problem);
}
ProgramRun KitDoorIo::RunProgram(const std::vector<std::string>& argv,
                                 const ProgramOptions& options) {
  // Both brace lists are matched by position, not by name: a field added or moved in either the
  // kit's or the door's structure has to be followed here.
  kit::CommandResult result = kit::KitRunProgram(argv, {options.environment, options.timeLimitMs});
  return {result.started, result.exitStatus, result.signal, result.timedOut, result.output};
}
void KitDoorIo::ApplyByHand(std::string_view reason) {
  kit::KitApplyByHand(reason);
}

}  // namespace veldc::door
