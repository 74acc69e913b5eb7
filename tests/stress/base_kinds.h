#pragma once

// The message base kinds the poster writes, seen the same way by the kill and load
// tests: how to make an empty base of the kind in a directory, the poster's area
// switch for it, and a walk that reads every message back through the driver and
// checks that the base is whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace veldc::stress {

// One message as a reader of the base finds it.
struct StoredMessage {
  int32_t number = 0;
  std::string text;  // as stored, each line ended by a return
};

struct BaseKind {
  const char* name;  // a word for test names: "Hudson", "Jam", ...
  char letter;       // the letter after -A on the poster's command line

  // The base's location text in `dir` (a directory of its own for the base).
  std::string Location(const std::string& dir) const;
  // Makes an empty base there; false when it cannot be made.
  bool Create(const std::string& dir) const;
  // The poster's switch naming the base: "-A" letter location.
  std::string AreaWord(const std::string& dir) const {
    return std::string("-A") + letter + Location(dir);
  }
  // Every message in number order, the numbers rising without a gap from 1 (or, for
  // *.MSG, without two files for one number), the base's own counters and structure
  // agreeing with what was read.
  ::testing::AssertionResult IsWhole(const std::string& dir,
                                     std::vector<StoredMessage>* messages) const;
  // Files in the base's directory (any depth) that are not the base's own: what a
  // writer should not have left behind (a killed writer's leftover below included).
  std::vector<std::string> StrayFiles(const std::string& dir) const;
  // What a killed writer may leave that no reader takes for a message: for *.MSG, a
  // message being composed in a file of 8 hex digits without an extension, which a
  // later save erases once it is old enough. With `olderThan`, only the ones whose
  // file is at least that many seconds old.
  std::vector<std::string> Leftovers(const std::string& dir, int64_t olderThan = 0) const;
  // Makes the leftovers that many seconds older, as if that time had passed.
  void AgeLeftovers(const std::string& dir, int64_t seconds) const;
};

// Test names and messages show the kind by its name.
inline void PrintTo(const BaseKind& kind, std::ostream* os) {
  *os << kind.name;
}

// Hudson (first), JAM, Squish, Ezycom and *.MSG.
const std::vector<BaseKind>& AllBaseKinds();

}  // namespace veldc::stress
