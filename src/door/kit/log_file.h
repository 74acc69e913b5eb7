#pragma once

#include <string>
#include <string_view>

#include "door/kit/kit_files.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_identity.h"

// The door's log file: a header line per run and one time-stamped line per event,
// appended, so that several runs (and nodes sharing a log) follow one another.

namespace veldc::kit {

// "\n----------  Sun 05 Jun 95, VELDCHIT 1.20\n"
std::string LogHeader(const platform::LocalTime& t, std::string_view programName);
// "> 14:03:09  text\n", or ">  9:03:09  text\n" before ten o'clock; the text without
// its control characters.
std::string LogLine(const platform::LocalTime& t, std::string_view text);

class LogFile {
 public:
  // Names the file; relative names are taken from the current directory now.
  void Name(std::string_view dosPath);
  bool Named() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // Appends bytes; 0 or the DOS code of what failed. Nothing waits in a buffer: each
  // append is one write of the file, which stays open (deny-none, so others read and
  // append meanwhile) for as long as its name leads to it. A log the sysop has renamed
  // or removed is created again under its name at the next line.
  int Append(std::string_view bytes, const RetryNote& onRetry);

 private:
  std::string path_;
  platform::File file_;
  platform::FileIdentity opened_;  // what file_ has open
};

}  // namespace veldc::kit
