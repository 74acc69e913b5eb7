/*
 * Keeps the option records in a file of fixed-size slots, each reached by seeking to its offset.
 * Open must succeed first; it also fills in missing slots, so that later reads find a whole record
 * at each place. Errors come back as codes, and the first one ends the operation.
 */
#include "setup/option_store.h"

#include "platform/dos_error.h"

namespace veldc::setup {
namespace {

using shared::AccessOption;

// Slot 1 is at offset 0, slot 3 at two record sizes.
int64_t SlotOffset(int slot) {
  return int64_t{slot - 1} * static_cast<int64_t>(AccessOption::kSize);
}

}  // namespace

int OptionStore::Open(std::string_view path, std::array<bool, kSlots>* used) {
  used->fill(false);
  int rc = file_.Open(path, {platform::Access::kReadWrite, platform::Share::kDenyWrite,
                             platform::Create::kIfMissing});
  if (rc != 0) return rc;
  int64_t size = 0;
  rc = file_.Size(&size);
  if (rc != 0) return rc;
  // Division drops a torn record: a file of two and a half records gives 2, and writing starts at
  // slot 3, over the torn half.
  const int whole = static_cast<int>(size / static_cast<int64_t>(AccessOption::kSize));
  for (int slot = 1; slot <= kSlots; ++slot) {
    if (slot <= whole) {
      AccessOption option;
      rc = Read(slot, &option);
      if (rc != 0) return rc;
      (*used)[slot - 1] = option.Used();
    } else {
      rc = Write(slot, AccessOption{});
      if (rc != 0) return rc;
    }
  }
  return 0;
}

int OptionStore::Read(int slot, AccessOption* option) {
  *option = AccessOption{};
  std::array<uint8_t, AccessOption::kSize> bytes{};
  size_t got = 0;
  int rc = file_.Seek(SlotOffset(slot));
  if (rc == 0) rc = file_.Read(bytes.data(), bytes.size(), &got);
  if (rc != 0) return rc;
  // A short read is not an error to the file layer, so it is turned into one here.
  if (got != bytes.size()) return platform::kDosReadFault;
  *option = AccessOption::Decode(bytes);
  return 0;
}

int OptionStore::Write(int slot, const AccessOption& option) {
  std::array<uint8_t, AccessOption::kSize> bytes = option.Encode();
  int rc = file_.Seek(SlotOffset(slot));
  if (rc == 0) rc = file_.Write(bytes.data(), bytes.size());
  return rc;
}

// Reads first so that the other values survive; if that fails, nothing is written.
int OptionStore::Clear(int slot) {
  AccessOption option;
  int rc = Read(slot, &option);
  if (rc != 0) return rc;
  option.Description.clear();
  option.Image[0] = option.Image[1] = 0;
  return Write(slot, option);
}

}  // namespace veldc::setup
