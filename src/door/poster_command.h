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
// How the poster is named in the log when the door has not found it.
constexpr std::string_view kPosterLogName = "vdcimprt";

// "-T" and the name with each blank as "_", so that it stays one word, and without
// control characters, which have no place in a message header.
std::string AddresseeWord(std::string_view name);
// "-A", the format letter of the setup's message base and the base's location.
std::string AreaWord(const shared::SetupRecord& setup);
// "-S" and the subject.
std::string SubjectWord(std::string_view subject);

// The poster's name as it is run and its arguments as one line, separated by blanks.
std::string LoggedCommandLine(const std::vector<std::string>& arguments,
                              std::string_view program = kPosterLogName);

// Why the poster did not post, from what it wrote: its lines without their bullets and
// control characters, joined by "; " (empty when it said nothing).
std::string PosterReason(std::string_view output);

// The command a sysop pastes into this host's shell to post a kept message: the
// variables of `environment`, the drive mappings its words use (VELDC_DRIVE_C=...), the
// poster's host path, the host path of the file that holds the message and the switches.
std::string RepostCommandLine(const std::string& poster, const std::string& keptFile,
                              const std::vector<std::string>& switches,
                              const ProgramOptions::Environment& environment = {});

// Runs the poster with the arguments (the text file first) and logs the command line
// with ": Successful" or ": Failed" and the poster's reason. The message was saved only when the
// poster reports success and has erased the text file, which it does with every file it posted;
// `erased` tells whether it is gone. After a failure `keep` (when given) puts the
// message where it waits and returns that file's path (empty: nowhere), and the log's
// next line is the command that posts it from there. A poster the sysop chose in
// place of vdcimprt gets the text file as a host path and the environment of
// ProgramEnvironment (`toSysop` for the sysop's messages). True when posted.
bool RunPoster(DoorContext& ctx, const std::string& poster,
               const std::vector<std::string>& arguments, bool toSysop,
               const std::function<bool()>& erased, const std::function<std::string()>& keep = {});

}  // namespace veldc::door
