/*
 * Reads fixed-size records in file order and keeps those that can be offered. Skipped slots leave
 * no gap, so an option's index in the result can be lower than its slot in the file.
 */
#include "door/option_file.h"

#include <array>

namespace veldc::door {

std::vector<shared::AccessOption> LoadOptions(const FileOpener& opener, std::string_view path,
                                              int* dosError, std::vector<std::string>* refused) {
  int ignored = 0;
  if (dosError == nullptr) dosError = &ignored;
  std::vector<shared::AccessOption> options;
  // Deny-none: the setup's option editor may have the file open meanwhile.
  platform::File file;
  *dosError = opener.Open(path, {platform::Access::kRead, platform::Share::kDenyNone}, &file);
  if (*dosError != 0) return options;
  std::array<uint8_t, shared::AccessOption::kSize> bytes{};
  // Counts the options kept, not the slots read, so unused and refused slots do not use up the
  // limit.
  while (options.size() < kMaxOptions) {
    size_t got = 0;
    *dosError = file.Read(bytes.data(), bytes.size(), &got);
    // The plain end of the file also lands here, with zero bytes and no error code.
    if (*dosError != 0 || got < bytes.size()) break;
    shared::AccessOption option = shared::AccessOption::Decode(bytes);
    if (!option.Used()) continue;
    if (option.Cost < 0) {
      // Buying it would add money to the account.
      if (refused != nullptr) refused->push_back(option.Description);
      continue;
    }
    options.push_back(std::move(option));
  }
  return options;
}

}  // namespace veldc::door
