/*
 * Holds the part of the driver that finds, creates, opens and counts an area. SetLocation has to
 * come first, since the paths and both file objects are set up from it. Open then makes whatever
 * is missing and opens the headers and the text, and the counts are read from the open header
 * file. Where several files are handled in a row, the first failure is the one reported.
 */
#include "poster/bases/ezycom_area.h"

#include <new>

#include "poster/bases/ezycom_shared_files.h"
#include "poster/file_ops.h"
#include "poster/settings.h"
#include "poster/text_utils.h"

namespace veldc::poster {

using namespace ezycom;

// The empty parentheses zero the buffers, and the non-throwing new turns a lack of memory into a
// null result. Buffers already obtained are freed by their owners on that path.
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

void EzycomArea::SetLocation(std::string_view location) {
  // "0007/srv/bbs/ezy/" gives area 7 and the base directory /srv/bbs/ezy/. The size check below
  // matters because substr(4) throws on a shorter text.
  area_ = ParseNumber(location.substr(0, 4));
  // The whole rest is the directory: host paths are often longer than DOS ones.
  baseDir_ = std::string(location.size() > 4 ? location.substr(4) : std::string_view());
  AddBackslash(baseDir_);
  // A number below 1 borrows the directory name of area 1 only to build a path; area_ keeps the
  // bad value, so Open, Create and Exists still refuse it.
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
  // A last-read directory from the settings wins over the base directory.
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
  // Areas of four digits would share files with others.
  if (area_ < 1 || area_ > kMaxArea) return kEzycomBadArea;
  uint16_t result = 0;
  // The text file first: another node that finds the header file takes the area as
  // made, and a header file without its text file is refused.
  for (const std::string& path : {TextPath(), HeaderPath()}) {
    DosFile file;
    AssignFile(file, path);
    // Reading and writing while denying nothing, so that two nodes creating the same area do not
    // shut each other out.
    file.SetOpenMode(0x42);
    // Never empties: another node may have created the area and posted meanwhile.
    if (!OpenOrCreateWithRetry(file, 1)) {
      if (result == 0) result = LastError();
      continue;
    }
    if (!CloseFile(file) && result == 0) result = LastError();
  }
  EnsureSharedFiles(baseDir_);
  return result;
}

uint16_t EzycomArea::Open() {
  error_ = 0;
  if (opened_) return 0;
  if (area_ < 1 || area_ > kMaxArea) return kEzycomBadArea;
  if (!FileExists(HeaderPath())) {
    // The result is not kept: if a file is still missing, the resets below fail and supply the
    // code.
    Create(0, 0);
  } else {
    EnsureSharedFiles(baseDir_);
  }
  header_.SetOpenMode(0x42);
  // With a header as the record size, RecordCount later gives messages and not bytes; the text
  // file is opened in single bytes.
  if (ResetWithRetry(header_, kHeaderSize)) {
    // Read-only and denying nothing, so this handle can stay open while a Save holds the text file
    // deny-write.
    reader_.SetOpenMode(0x40);
    if (ResetWithRetry(reader_, 1)) {
      opened_ = true;
      return 0;
    }
  }
  // Taken before the two closes, which can set a newer error.
  error_ = LastError();
  CloseFile(header_);
  CloseFile(reader_);
  return error_;
}

uint16_t EzycomArea::Close() {
  uint16_t result = 0;
  // Both files are closed even if the first close fails.
  for (DosFile* f : {&header_, &reader_})
    if (!CloseFile(*f) && result == 0) result = LastError();
  opened_ = false;
  return result;
}

uint32_t EzycomArea::HeaderCount() {
  uint32_t records = 0;
  // A closed area and a failed count also give 0, so 0 does not prove that the area is empty.
  if (!opened_ || !RecordCount(header_, &records)) return 0;
  return records;
}

int32_t EzycomArea::GetHighNumber() {
  // The same figure as CountMessages: header records are counted whatever their flags say.
  return static_cast<int32_t>(HeaderCount());
}

int32_t EzycomArea::CountMessages() {
  return static_cast<int32_t>(HeaderCount());
}

uint16_t EzycomArea::GetBoard() {
  return static_cast<uint16_t>(area_);
}

}  // namespace veldc::poster
