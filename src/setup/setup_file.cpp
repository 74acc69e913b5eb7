#include "setup/setup_file.h"

#include <array>

#include "platform/dos_error.h"
#include "platform/path.h"

namespace veldc::setup {
namespace {

// Doors open the file read-only and deny nothing; denying writes keeps a second setup
// out without keeping a door out.
constexpr platform::Access kUpdate = platform::Access::kReadWrite;
constexpr platform::Share kKeepWritersOut = platform::Share::kDenyWrite;

}  // namespace

int SetupFile::Open(std::string_view path) {
  return file_.Open(path, {kUpdate, kKeepWritersOut, platform::Create::kNo});
}

int SetupFile::Create(std::string_view path) {
  return file_.Open(path, {kUpdate, kKeepWritersOut, platform::Create::kIfMissing});
}

bool SetupFile::IsEmpty() const {
  int64_t size = 0;
  return file_.Size(&size) == 0 && size == 0;
}

int SetupFile::Load(shared::SetupRecord* record) {
  std::array<uint8_t, shared::SetupRecord::kSize> bytes{};
  size_t got = 0;
  int rc = file_.Seek(0);
  if (rc == 0) rc = file_.Read(bytes.data(), bytes.size(), &got);
  if (rc != 0) return rc;
  *record = shared::SetupRecord::Decode(bytes);
  shared::CheckLockedBps(*record);
  return 0;
}

int SetupFile::Save(const shared::SetupRecord& record) {
  std::array<uint8_t, shared::SetupRecord::kSize> bytes = record.Encode();
  int rc = file_.Seek(0);
  // One write: a door reading meanwhile, or a kill, meets the old or the new record.
  if (rc == 0) rc = file_.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = file_.Commit();
  return rc;
}

std::string OpenFailureReason(std::string_view path, int dosError) {
  platform::ResolvedPath resolved = platform::ResolvePath(path);
  if (resolved.error != 0 && !resolved.message.empty()) return resolved.message;
  if (dosError == platform::kDosAccessDenied)
    return std::string(platform::DosErrorText(dosError)) +
           " (no permission, or another setup has it open)";
  return platform::DosErrorText(dosError);
}

}  // namespace veldc::setup
