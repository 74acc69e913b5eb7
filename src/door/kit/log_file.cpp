#include "door/kit/log_file.h"

#include <cstdio>

#include "platform/file.h"
#include "platform/path.h"
#include "shared/caller_text.h"

namespace veldc::kit {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string LogHeader(const platform::LocalTime& t, std::string_view programName) {
  char head[64];
  std::snprintf(head, sizeof head, "\n----------  %s %02d %s %02d, ",
                kDays[(t.weekday % 7 + 7) % 7], t.day, kMonths[(t.month + 11) % 12], t.year % 100);
  return std::string(head) + shared::WithoutControlCharacters(programName) + "\n";
}

std::string LogLine(const platform::LocalTime& t, std::string_view text) {
  char stamp[32];
  if (t.hour < 10)
    std::snprintf(stamp, sizeof stamp, ">  %1d:%02d:%02d  ", t.hour, t.minute, t.second);
  else
    std::snprintf(stamp, sizeof stamp, "> %2d:%02d:%02d  ", t.hour, t.minute, t.second);
  // One event, one line: text from a caller or a file cannot start another.
  return std::string(stamp) + shared::WithoutControlCharacters(text) + "\n";
}

void LogFile::Name(std::string_view dosPath) {
  // The door may change directory later; the log stays where it was named.
  const std::string path = platform::AbsoluteHostPath(dosPath);
  if (path != path_) file_.Close();
  path_ = path;
}

int LogFile::Append(std::string_view bytes, const RetryNote& onRetry) {
  if (path_.empty()) return 2;
  // Rotated or removed since the last line: the name gets the lines from now on.
  if (file_.IsOpen() && !platform::SameFileIdentity(opened_, platform::IdentityAsWritten(path_)))
    file_.Close();
  if (!file_.IsOpen()) {
    int rc = OpenWithRetries(
        &file_, path_,
        {platform::Access::kWrite, platform::Share::kDenyNone, platform::Create::kIfMissing, true},
        onRetry);
    if (rc != 0) return rc;
    // Taken from the open file, not from the path, which may lead elsewhere by the next append.
    opened_ = platform::IdentityOfOpen(file_);
  }
  int rc = file_.Write(bytes.data(), bytes.size());
  if (rc != 0) file_.Close();  // the next line tries a fresh open
  return rc;
}

}  // namespace veldc::kit
