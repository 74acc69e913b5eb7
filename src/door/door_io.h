#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything the door asks of the door kit, behind one interface: the program binds
// it to the kit (kit_door_io.h), the tests to a scripted caller. Texts may carry
// "`colour words`", which the kit turns into colour changes.

namespace veldc::door {

struct ProgramRun {
  bool started = false;   // the program could be started
  int exitStatus = -1;    // its exit status when it ran to its end
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // it ran past its time limit and was ended
  std::string output;     // what it wrote (the local console has shown it)
};

struct ProgramOptions {
  using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
  // Variables set in the program's environment; a name without a value is removed.
  Environment environment;
  int timeLimitMs = 0;  // 0: no limit; otherwise the program is ended once it is past
};

class DoorIo {
 public:
  virtual ~DoorIo() = default;

  // Starts the kit (reads the keyword and drop files); a second call does nothing.
  virtual void Start() = 0;
  // Text to the caller and the local screen.
  virtual void Print(std::string_view text) = 0;
  // Text to the local console only; works before Start.
  virtual void LocalPrint(std::string_view text) = 0;
  virtual void ClearScreen() = 0;
  virtual void SetColour(uint8_t attribute) = 0;
  // Waits for one of the keys (ignoring case); returns it as written in `allowed`.
  virtual char GetAnswer(std::string_view allowed) = 0;
  // Echoing line input of at most maxLength characters in [lowest, highest].
  virtual std::string InputLine(int maxLength, unsigned char lowest, unsigned char highest) = 0;
  virtual void ClearKeyboard() = 0;
  // Shows a display file; false when there was none to show.
  virtual bool SendFile(std::string_view name) = 0;
  // Opens the log named in the control record; false when it cannot be opened.
  virtual bool OpenLog() = 0;
  virtual void Log(std::string_view text) = 0;
  // A log line for diagnostics only: the kit writes it when VELDC_DEBUG=1 asks for it.
  virtual void DebugLog(std::string_view text) = 0;
  virtual void SetPersonality(std::string_view name) = 0;
  virtual void Page() = 0;
  // Services the line and the time limits while the door waits for something.
  virtual void Yield() = 0;
  // Sends what the door has written so far, before it pauses on something other than
  // the caller (the kit's own waits send it themselves).
  virtual void Flush() = 0;
  // Writes the caller's changed BBS data back into the drop file now; true when it is
  // there (or there is no drop file to write into), else *problem says why.
  virtual bool WriteBack(std::string* problem) = 0;
  // Runs a program with this argument vector, never through a shell; its output goes
  // to the local console, never to the caller.
  virtual ProgramRun RunProgram(const std::vector<std::string>& argv,
                                const ProgramOptions& options = {}) = 0;
  // The changes to the caller's data do not reach the BBS by themselves (`reason`
  // says why): the record of them at the end lists each to be applied by hand.
  virtual void ApplyByHand(std::string_view reason) = 0;
};

}  // namespace veldc::door
