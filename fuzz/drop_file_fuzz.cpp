// One drop-file kind, read from the scratch directory as the kit reads it at start,
// then written back with changed caller data. A binary file keeps its length.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/kit/drop_file.h"
#include "fuzz_support.h"

namespace {

// The names one build of the target writes; the macro below picks one entry, and a build that
// defines no known kind stops at compile time.
struct Files {
  const char* first;
  const char* second;  // the file beside it, or nullptr
};

#if defined(VELDC_DROP_KIND_dorinfo)
constexpr Files kFiles{"DORINFO1.DEF", nullptr};
#elif defined(VELDC_DROP_KIND_exitinfo)
constexpr Files kFiles{"DORINFO1.DEF", "EXITINFO.BBS"};
#elif defined(VELDC_DROP_KIND_door_sys)
constexpr Files kFiles{"DOOR.SYS", nullptr};
#elif defined(VELDC_DROP_KIND_chain_txt)
constexpr Files kFiles{"CHAIN.TXT", nullptr};
#elif defined(VELDC_DROP_KIND_sfdoors)
constexpr Files kFiles{"SFDOORS.DAT", nullptr};
#elif defined(VELDC_DROP_KIND_callinfo)
constexpr Files kFiles{"CALLINFO.BBS", nullptr};
#elif defined(VELDC_DROP_KIND_door32)
constexpr Files kFiles{"DOOR32.SYS", nullptr};
#else
#error "no drop-file kind"
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  fuzz::ClearScratch();
  // SplitParts pads its result to the number asked for, so parts[1] exists even when the input
  // holds no separator, and the second file is then written empty.
  auto parts = fuzz::SplitParts(fuzz::AsText(data, size), kFiles.second ? 2 : 1);
  fuzz::WriteScratch(kFiles.first, parts[0]);
  std::string second;
  if (kFiles.second) second = fuzz::WriteScratch(kFiles.second, parts[1]);

  kit::KitControl control;
  kit::DropSource source;
  std::string error;
  auto noRetry = [](const std::string&) {};
  // An input that ReadDropFile refuses ends here; only an accepted one is changed and written
  // back.
  if (!kit::ReadDropFile(fuzz::ScratchDir(), &control, &source, &error, noRetry)) return 0;

  std::error_code ec;
  auto before = kFiles.second ? std::filesystem::file_size(second, ec) : 0;
  // The cast brings the sum back to 16 bits, so a level of 65535 becomes 0.
  control.SecurityLevel = static_cast<uint16_t>(control.SecurityLevel + 1);
  control.CallerFlags[0] ^= 0x81;
  control.NetmailCredit += 7;
  control.CallerGroup = static_cast<uint16_t>(control.CallerGroup + 1);
  control.SubscriptionDate = "12-31-99";
  kit::WriteBackDropFile(source, control, noRetry);
  // The length is compared for the second file alone; the first is text, whose length may follow
  // its values, as when 9 becomes 10.
  if (kFiles.second && std::filesystem::file_size(second, ec) != before) std::abort();
  return 0;
}
