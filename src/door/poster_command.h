#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_context.h"
#include "shared/setup_record.h"

// Running the message poster: the words that name its text file, the addressee, the
// message area and the subject, and the log line of every run.

namespace veldc::door {

// On this host only "-" starts a switch; "/" starts an absolute path.
constexpr char kSwitchPrefix = '-';
// How the poster is named in the log, whatever file of the host it is.
constexpr std::string_view kPosterLogName = "VDCIMPRT.EXE";

// "-T" and the name with each blank as "_", so that it stays one word.
std::string AddresseeWord(std::string_view name);
// "-A", the format letter of the setup's message base and the base's location.
std::string AreaWord(const shared::SetupRecord& setup);
// "-S" and the subject.
std::string SubjectWord(std::string_view subject);

// The poster's name and its arguments as one line, separated by blanks.
std::string LoggedCommandLine(const std::vector<std::string>& arguments);

// Runs the poster with the arguments (the text file first) and logs the command line
// with ": Successful" or ": Failed". The message was saved only when the poster reports
// success and has erased the text file, which it does with every file it posted;
// `erased` tells whether it is gone. True when posted.
bool RunPoster(DoorContext& ctx, const std::string& poster,
               const std::vector<std::string>& arguments, const std::function<bool()>& erased);

}  // namespace veldc::door
