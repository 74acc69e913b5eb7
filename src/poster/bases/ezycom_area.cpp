/*
 * Sets up one Ezycom area on disk: turns a location text into paths, makes, opens and closes the
 * files, and counts the messages. SetLocation has to come first, since it fixes the paths that
 * Exists, Create and Open work on. Open then goes one of two ways: a writer may create files and
 * wait for them, while a read-only driver takes OpenReadOnly, which also looks for damage. Both
 * end with header_ and reader_ open and opened_ set, which HeaderCount requires.
 */
#include "poster/bases/ezycom_area.h"

#include <algorithm>
#include <new>

#include "platform/dos_error.h"
#include "poster/bases/ezycom_shared_files.h"
#include "poster/file_ops.h"
#include "poster/settings.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace ezycom;
using shared::GetU16;
using shared::GetU32;

// Allocates both buffers before the object, so lack of memory gives a null pointer and a driver
// that exists has both.
std::unique_ptr<EzycomArea> EzycomArea::Make() {
  std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[kTextMax]());
  std::unique_ptr<uint8_t[]> scan(new (std::nothrow) uint8_t[kScanRecords * kHeaderSize]());
  if (!text || !scan) return nullptr;
  return std::unique_ptr<EzycomArea>(new (std::nothrow)
                                         EzycomArea(std::move(text), std::move(scan)));
}

EzycomArea::EzycomArea(std::unique_ptr<uint8_t[]> text, std::unique_ptr<uint8_t[]> scan)
    : text_(std::move(text)), scan_(std::move(scan)) {}

EzycomArea::~EzycomArea() = default;

// "0007/srv/bbs/ezy/" gives area 7 and the area directory "/srv/bbs/ezy/AREA1/". A number below 1
// borrows the directory of area 1 so that paths can still be built; Exists, Create and Open refuse
// it later.
void EzycomArea::SetLocation(std::string_view location) {
  area_ = ParseNumber(location.substr(0, 4));
  // The whole rest is the directory: host paths are often longer than DOS ones.
  baseDir_ = std::string(location.size() > 4 ? location.substr(4) : std::string_view());
  AddBackslash(baseDir_);
  areaDir_ = baseDir_ + AreaDirName(area_ < 1 ? 1 : area_) + "/";
  AssignFile(header_, HeaderPath());
  AssignFile(reader_, TextPath());
}

std::string EzycomArea::HeaderPath() const {
  return areaDir_ + HeaderFileName(area_);
}
std::string EzycomArea::TextPath() const {
  return areaDir_ + TextFileName(area_);
}
std::string EzycomArea::SharedPath(const char* name) const {
  return baseDir_ + name;
}
std::string EzycomArea::LastReadPath() const {
  const std::string& dir = LastReadDirectory();
  return (dir.empty() ? baseDir_ : WithBackslash(dir)) + kLastReadFile;
}

bool EzycomArea::Exists() {
  if (area_ < 1 || area_ > kMaxArea) return false;
  for (const std::string& path : {HeaderPath(), TextPath(), SharedPath(kFastFile),
                                  SharedPath(kExportFile), SharedPath(kCountFile)})
    if (!FileExists(path)) return false;
  return true;
}

uint16_t EzycomArea::Create(uint16_t, uint16_t) {
  if (readOnly_) return platform::kDosAccessDenied;
  // Areas of four digits would share files with others.
  if (area_ < 1 || area_ > kMaxArea) return kEzycomBadArea;
  uint16_t result = 0;
  // The text file first: another node that finds the header file takes the area as
  // made, and a header file without its text file is refused.
  for (const std::string& path : {TextPath(), HeaderPath()}) {
    DosFile file;
    AssignFile(file, path);
    file.SetOpenMode(0x42);
    // Never empties: another node may have created the area and posted meanwhile.
    if (!OpenOrCreateWithRetry(file, 1)) {
      // The first error is the one returned, but the other file is still tried.
      if (result == 0) result = LastError();
      continue;
    }
    if (!CloseFile(file) && result == 0) result = LastError();
  }
  EnsureSharedFiles(baseDir_);
  return result;
}

uint16_t EzycomArea::OpenReadOnly() {
  // For reading with nothing denied to others, at one attempt each: an area the user
  // may only read opens at once, and nothing is created.
  header_.SetOpenMode(0x40);
  reader_.SetOpenMode(0x40);
  if (!TryReset(header_, kHeaderSize) || !TryReset(reader_, 1)) {
    // Taken before the closes, since a failing CloseFile sets LastError too.
    error_ = LastError();
    CloseFile(header_);
    CloseFile(reader_);
    return error_;
  }
  // Must precede NoteFoundDamage: HeaderCount answers 0 while opened_ is false, and no header
  // would be checked.
  opened_ = true;
  NoteFoundDamage();
  return 0;
}

// Only notes what it finds: the area stays open whatever turns up, and a failed read just ends the
// header check early.
void EzycomArea::NoteFoundDamage() {
  damage_.clear();
  const std::string headerName = HeaderFileName(area_), textName = TextFileName(area_);
  int64_t headerBytes = 0, textBytes = 0;
  if (header_.Handle().Size(&headerBytes) != 0 || reader_.Handle().Size(&textBytes) != 0) return;
  // 400 bytes, for example, are two records of 186 and 28 bytes left over.
  if (headerBytes % static_cast<int64_t>(kHeaderSize) != 0)
    NoteDamage(headerName + " ends in a cut header record");
  const uint32_t headers = HeaderCount();
  uint32_t past = 0, first = 0;
  for (uint32_t start = 0; start < headers; start += kScanRecords) {
    const size_t want = std::min<size_t>(kScanRecords, headers - start);
    if (!SeekRecord(header_, start) || !ReadWithRetry(header_, scan_.get(), want)) break;
    for (size_t i = 0; i < want; ++i) {
      const uint8_t* h = scan_.get() + i * kHeaderSize;
      // Summed in 64 bits because two 32-bit fields can wrap. Offset 900 and length 150 end at
      // 1050, past a text file of 1000 bytes.
      const int64_t end = int64_t{GetU32(h + kHdrTextOffset)} + GetU32(h + kHdrTextLength);
      if (end <= textBytes) continue;
      if (past++ == 0) first = start + static_cast<uint32_t>(i) + 1;
    }
  }
  if (past > 0)
    NoteDamage(textName + " ends before the text of " + std::to_string(past) + " message" +
               (past == 1 ? "" : "s") + " (the first is number " + std::to_string(first) + ")");
  // The count, read at one attempt like everything here.
  DosFile count;
  AssignFile(count, SharedPath(kCountFile));
  count.SetOpenMode(0x40);
  uint8_t entry[kCountSize];
  if (FileExists(SharedPath(kCountFile)) && TryReset(count, kCountSize) &&
      SeekRecord(count, static_cast<uint32_t>(area_ - 1)) && ReadWithRetry(count, entry, 1)) {
    const uint16_t counted = GetU16(entry);
    // The stored count is a 16-bit word, so 70000 headers agree with a count of 65535.
    if (counted != std::min<uint32_t>(headers, 0xFFFF))
      NoteDamage(std::string(kCountFile) + " counts " + std::to_string(counted) + " messages, " +
                 headerName + " holds " + std::to_string(headers));
  }
  CloseFile(count);
}

uint16_t EzycomArea::Open() {
  error_ = 0;
  if (opened_) return 0;
  if (area_ < 1 || area_ > kMaxArea) return kEzycomBadArea;
  if (readOnly_) return OpenReadOnly();
  if (!FileExists(HeaderPath())) {
    // The result is dropped: a file still missing makes the resets below fail and supply the code.
    Create(0, 0);
  } else {
    EnsureSharedFiles(baseDir_);
  }
  // Read and write, since Save and RewriteHeader write headers through this handle; reader_ only
  // reads.
  header_.SetOpenMode(0x42);
  if (ResetWithRetry(header_, kHeaderSize)) {
    reader_.SetOpenMode(0x40);
    if (ResetWithRetry(reader_, 1)) {
      opened_ = true;
      return 0;
    }
  }
  error_ = LastError();
  CloseFile(header_);
  CloseFile(reader_);
  return error_;
}

uint16_t EzycomArea::Close() {
  uint16_t result = 0;
  for (DosFile* f : {&header_, &reader_})
    if (!CloseFile(*f) && result == 0) result = LastError();
  opened_ = false;
  return result;
}

// 0 also stands for a closed area or a failed count, so callers then find every message number out
// of range.
uint32_t EzycomArea::HeaderCount() {
  uint32_t records = 0;
  if (!opened_ || !RecordCount(header_, &records)) return 0;
  return records;
}

// Message numbers are positions in the header file, so the highest equals the record count,
// deleted messages included.
int32_t EzycomArea::GetHighNumber() {
  return static_cast<int32_t>(HeaderCount());
}

int32_t EzycomArea::CountMessages() {
  return static_cast<int32_t>(HeaderCount());
}

uint16_t EzycomArea::GetBoard() {
  return static_cast<uint16_t>(area_);
}

}  // namespace veldc::poster
