#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "poster/fido_address.h"

// The settings of one poster run: defaults, then the command line, then the "%"
// lines of each text file in turn (a change stays in force for the files after it).

namespace veldc::poster {

struct PostingSettings {
  static constexpr size_t kAreaMax = 128;
  static constexpr size_t kNameMax = 50;
  static constexpr size_t kSubjectMax = 100;
  static constexpr size_t kPatternMax = 255;

  std::string AreaText;
  std::string FromName = "Sysop";
  std::string ToName = "All";
  std::string Subject = "Your Access Level";
  std::string FilePattern = "VELDCHIT.TMP";
  bool PrivateFlag = true;
  bool EraseFlag = true;
  FidoAddress DestAddress;
  FidoAddress OrigAddress;
};

// Applies one command-line word: a switch ("-" and a letter) or the file pattern.
// Control characters in a name or subject (F, T, S) are dropped, here and in setting
// lines, before the value is cut to its maximum.
// An unknown or incomplete switch is reported on the console and otherwise ignored;
// false then.
bool ApplyCommandWord(std::string_view word, PostingSettings& settings, std::ostream& console);

// Applies a text file line when it is a setting line ("%" and F, S, T, P, E, O or D);
// false for any other line, which belongs to the message.
bool ApplySettingLine(std::string_view line, PostingSettings& settings);

}  // namespace veldc::poster
