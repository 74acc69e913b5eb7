#pragma once

#include <array>
#include <string_view>

#include "platform/file.h"
#include "shared/access_option.h"

// ACCESS.DAT as the option editor keeps it: ten slots, open while the list is shown.
// Doors open it read-only and deny nothing; the editor denies writes only, so doors
// keep starting while a second setup cannot edit the same slots.

namespace veldc::setup {

class OptionStore {
 public:
  static constexpr int kSlots = shared::AccessOption::kSlots;

  // Opens or creates the file and gives it ten slots: a slot the file lacks is
  // written as an empty record at its own place (a torn record at the end is
  // replaced). used[i] tells whether slot i + 1 has a description. 0 or a DOS code.
  int Open(std::string_view path, std::array<bool, kSlots>* used);
  // Slot 1 to 10. 0 or a DOS code; a slot that cannot be read gives an empty record.
  int Read(int slot, shared::AccessOption* option);
  // Writes the record at its slot in one write. 0 or a DOS code.
  int Write(int slot, const shared::AccessOption& option);
  // Empties the description; the other values stay for a later description.
  int Clear(int slot);
  void Close() { file_.Close(); }

 private:
  platform::File file_;
};

}  // namespace veldc::setup
