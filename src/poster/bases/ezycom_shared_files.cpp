#include "poster/bases/ezycom_shared_files.h"

#include <cstring>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "poster/dos_file.h"
#include "poster/file_ops.h"
#include "poster/settings.h"
#include "shared/record_bytes.h"

namespace veldc::poster::ezycom {
namespace {

// Writes `size` zero bytes under a unique name beside the file and renames it into
// place; a rename never replaces, so when another node was quicker its file stays.
void CreateZeroFilled(const std::string& baseDir, const std::string& path, size_t size) {
  if (FileExists(path)) return;
  platform::File file;
  std::string temp;
  if (platform::CreateUniqueFile(baseDir, &file, &temp) != 0) return;
  uint8_t zeros[2 * kSharedEntries] = {};
  bool written = size <= sizeof zeros && file.Write(zeros, size) == 0;
  if (file.Close() != 0) written = false;
  if (!written || platform::RenameFile(temp, path) != 0) platform::RemoveFile(temp);
}

// Opens a shared file for reading and writing, others allowed to do the same.
bool OpenShared(DosFile& file, const std::string& path, size_t recordSize) {
  AssignFile(file, path);
  file.SetOpenMode(0x42);
  return ResetWithRetry(file, recordSize);
}

}  // namespace

void EnsureSharedFiles(const std::string& baseDir) {
  const std::string fast = baseDir + kFastFile;
  if (!FileExists(fast)) {
    DosFile file;
    AssignFile(file, fast);
    file.SetOpenMode(0x42);
    // Never empties a file another node has just created and written to.
    if (OpenOrCreateWithRetry(file, kFastSize)) CloseFile(file);
  }
  CreateZeroFilled(baseDir, baseDir + kExportFile, kSharedEntries);
  CreateZeroFilled(baseDir, baseDir + kCountFile, kSharedEntries * kCountSize);
}

bool AppendFastRecord(const std::string& path, const FastRecord& record) {
  uint8_t bytes[kFastSize];
  record.Encode(bytes);
  // Writers of different areas append at the same time; an append-mode write lands
  // at the end as it is then, where a seek to the end followed by a write could
  // overwrite another node's record.
  platform::File file;
  const platform::OpenMode mode{platform::Access::kReadWrite, platform::Share::kDenyNone,
                                platform::Create::kIfMissing, true};
  int attempts = RetryCount() < 1 ? 1 : RetryCount();
  int rc = 0;
  for (int i = 1;; ++i) {
    rc = file.Open(path, mode);
    if (rc != platform::kDosAccessDenied || i >= attempts) break;
    WaitBeforeRetry();
  }
  if (rc != 0) return false;
  rc = file.Write(bytes, sizeof bytes);
  return file.Close() == 0 && rc == 0;
}

bool SetExportFlag(const std::string& path, int area) {
  DosFile file;
  if (!OpenShared(file, path, 1)) return false;
  const uint8_t flag = 1;
  bool ok = SeekRecord(file, static_cast<uint32_t>(area - 1)) && WriteWithRetry(file, &flag, 1);
  return CloseFile(file) && ok;
}

bool ReadCount(const std::string& path, int area, uint16_t* count) {
  DosFile file;
  AssignFile(file, path);
  file.SetOpenMode(0x40);
  if (!ResetWithRetry(file, kCountSize)) return false;
  uint8_t entry[kCountSize];
  bool ok = SeekRecord(file, static_cast<uint32_t>(area - 1)) && ReadWithRetry(file, entry, 1);
  if (ok) *count = shared::GetU16(entry);
  return CloseFile(file) && ok;
}

bool WriteCount(const std::string& path, int area, uint16_t count) {
  DosFile file;
  if (!OpenShared(file, path, kCountSize)) return false;
  uint8_t entry[kCountSize];
  shared::PutU16(entry, count);
  bool ok = SeekRecord(file, static_cast<uint32_t>(area - 1)) && WriteWithRetry(file, entry, 1);
  return CloseFile(file) && ok;
}

bool FindFastRecords(const std::string& path, int area, uint32_t first, uint32_t n,
                     uint8_t* present) {
  std::memset(present, 0, n);
  DosFile file;
  AssignFile(file, path);
  file.SetOpenMode(0x40);
  if (!ResetWithRetry(file, kFastSize)) return false;
  constexpr size_t kChunk = 512;
  uint8_t buffer[kChunk * kFastSize];
  bool ok = true;
  for (;;) {
    size_t got = 0;
    if (!ReadWithRetry(file, buffer, kChunk, &got)) {
      ok = false;
      break;
    }
    for (size_t i = 0; i < got; ++i) {
      FastRecord r = FastRecord::Decode(buffer + i * kFastSize);
      if (r.area != area) continue;
      // Numbers are kept in 16 bits: compare modulo 65 536.
      uint32_t offset = static_cast<uint16_t>(r.number - static_cast<uint16_t>(first));
      if (offset < n) present[offset] = 1;
    }
    if (got < kChunk) break;
  }
  return CloseFile(file) && ok;
}

}  // namespace veldc::poster::ezycom
