#pragma once

// A scripted caller in place of the kit: what the door prints is collected, answers
// come from a queue.

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "door/door_io.h"

namespace veldc::door::testing {

// Thrown where the kit would end the program because the line is gone.
struct CallEnded {};

class FakeDoorIo : public DoorIo {
 public:
  // Once set, every output, input and yield ends the call, as the kit does when the
  // caller has hung up; the log and the local console still work.
  bool lineGone = false;
  // The door is in its leaving routine, where the kit ends nothing: once the line is
  // gone, output still goes on, GetAnswer returns the first allowed key and InputLine
  // returns nothing typed.
  bool leaving = false;

  std::string screen;  // everything printed; "<CLS>" marks a clear screen
  std::string local;   // text for the local console only
  std::vector<std::string> log;
  std::vector<std::string> debug;  // diagnostic log lines
  std::vector<std::string> sentFiles;
  std::deque<std::string> input;  // one entry per key or line the caller types
  std::vector<uint8_t> colours;
  std::string personality;
  int starts = 0;
  int pages = 0;
  int yields = 0;
  bool logOpened = false;
  bool logOpens = true;                           // what OpenLog reports
  std::function<void(std::string_view)> onPrint;  // sees each text as it is printed
  std::vector<std::vector<std::string>> runs;     // every program started
  std::vector<ProgramOptions> runOptions;         // and how, in the same order
  std::vector<std::string> byHand;                // every ApplyByHand reason
  // What a started program does; without it every program runs and exits with 0.
  std::function<ProgramRun(const std::vector<std::string>&)> onRun;

  void Type(std::initializer_list<std::string> entries) {
    for (const std::string& e : entries) input.push_back(e);
  }

  void Start() override { ++starts; }
  void Print(std::string_view text) override {
    Gone();
    if (onPrint) onPrint(text);
    screen += text;
  }
  void LocalPrint(std::string_view text) override { local += text; }
  void ClearScreen() override {
    Gone();
    screen += "<CLS>";
  }
  void SetColour(uint8_t attribute) override { colours.push_back(attribute); }
  char GetAnswer(std::string_view allowed) override {
    Gone();
    if (lineGone) return allowed[0];
    while (!input.empty()) {
      std::string key = input.front();
      input.pop_front();
      for (char a : allowed) {
        if (!key.empty() && std::toupper(static_cast<unsigned char>(a)) ==
                                std::toupper(static_cast<unsigned char>(key[0])))
          return a;
      }
    }
    ADD_FAILURE() << "the door waits for a key the script does not give: " << allowed;
    return allowed.find('Q') != std::string_view::npos ? 'Q' : allowed[0];
  }
  std::string InputLine(int maxLength, unsigned char lowest, unsigned char highest) override {
    Gone();
    if (lineGone) return {};
    if (input.empty()) {
      ADD_FAILURE() << "the door waits for a line the script does not give";
      return {};
    }
    std::string typed = input.front();
    input.pop_front();
    std::string line;
    for (char c : typed) {
      auto u = static_cast<unsigned char>(c);
      if (u >= lowest && u <= highest && static_cast<int>(line.size()) < maxLength) line += c;
    }
    screen += line + "\n\r";
    return line;
  }
  void ClearKeyboard() override {}
  bool SendFile(std::string_view name) override {
    Gone();
    sentFiles.emplace_back(name);
    return true;
  }
  bool OpenLog() override {
    logOpened = logOpens;
    return logOpens;
  }
  void Log(std::string_view text) override { log.emplace_back(text); }
  void DebugLog(std::string_view text) override { debug.emplace_back(text); }
  void SetPersonality(std::string_view name) override { personality = name; }
  void Page() override { ++pages; }
  void Yield() override {
    Gone();
    ++yields;
  }
  void Flush() override {}
  int writeBacks = 0;                 // WriteBack calls
  std::string writeBackProblem;       // WriteBack fails with it when not empty
  std::function<void()> onWriteBack;  // runs at each WriteBack that succeeds
  bool WriteBack(std::string* problem) override {
    ++writeBacks;
    if (!writeBackProblem.empty()) {
      *problem = writeBackProblem;
      return false;
    }
    if (onWriteBack) onWriteBack();
    return true;
  }
  void ApplyByHand(std::string_view reason) override { byHand.emplace_back(reason); }
  ProgramRun RunProgram(const std::vector<std::string>& argv,
                        const ProgramOptions& options = {}) override {
    runs.push_back(argv);
    runOptions.push_back(options);
    return onRun ? onRun(argv) : ProgramRun{true, 0};
  }

 private:
  void Gone() const {
    if (lineGone && !leaving) throw CallEnded{};
  }
};

}  // namespace veldc::door::testing
