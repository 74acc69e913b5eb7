#include "poster/bases/hudson_area.h"

#include <iterator>
#include <new>

#include "platform/dos_error.h"
#include "poster/file_ops.h"
#include "poster/settings.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace hudson;

std::unique_ptr<HudsonArea> HudsonArea::Make() {
  std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[kTextBlocks * kBlockSize]());
  std::unique_ptr<uint8_t[]> index(new (std::nothrow) uint8_t[kIndexBuffer * kIndexSize]());
  std::unique_ptr<uint8_t[]> search(new (std::nothrow) uint8_t[kSearchBuffer * kToIndexSize]());
  if (!text || !index || !search) return nullptr;
  return std::unique_ptr<HudsonArea>(
      new (std::nothrow) HudsonArea(std::move(text), std::move(index), std::move(search)));
}

HudsonArea::HudsonArea(std::unique_ptr<uint8_t[]> text, std::unique_ptr<uint8_t[]> index,
                       std::unique_ptr<uint8_t[]> search)
    : textBuffer_(std::move(text)),
      indexBuffer_(std::move(index)),
      searchBuffer_(std::move(search)) {}

HudsonArea::~HudsonArea() = default;

std::string HudsonArea::PathOf(const char* name) const {
  return directory_ + name;
}

std::string HudsonArea::SideFilePath(const std::string& directory, const char* name) const {
  return directory.empty() ? PathOf(name) : WithBackslash(directory) + name;
}

uint8_t* HudsonArea::Block(int block) {
  return textBuffer_.get() + (block - 1) * kBlockSize;
}

void HudsonArea::SetLocation(std::string_view location) {
  board_ = ParseNumber(location.substr(0, 3));
  // The whole rest is the directory: host paths are often longer than DOS ones.
  directory_ = std::string(location.size() > 3 ? location.substr(3) : std::string_view());
  AddBackslash(directory_);
  located_ = true;
  AssignFile(index_, PathOf(kIndexFile));
  AssignFile(toIndex_, PathOf(kToIndexFile));
  AssignFile(header_, PathOf(kHeaderFile));
  AssignFile(text_, PathOf(kTextFile));
  AssignFile(info_, PathOf(kInfoFile));
}

HudsonBaseState HudsonArea::CheckBase() {
  // One look at each file gives both whether it is there and its size.
  const char* const names[] = {kInfoFile, kHeaderFile, kTextFile, kIndexFile, kToIndexFile};
  int64_t sizes[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) sizes[i] = FileSizeOf(PathOf(names[i]));
  HudsonBaseState state = HudsonBaseState::kComplete;
  if (sizes[0] < 0) state = HudsonBaseState::kMissing;
  for (size_t i = 1; i < std::size(names); ++i) {
    bool exists = sizes[i] >= 0;
    if ((state == HudsonBaseState::kComplete && !exists) ||
        (state == HudsonBaseState::kMissing && exists))
      state = HudsonBaseState::kInconsistent;
  }
  if (state != HudsonBaseState::kComplete) return state;
  int64_t headers = sizes[1] / static_cast<int64_t>(kHeaderSize);
  if (sizes[0] != static_cast<int64_t>(kInfoSize) ||
      sizes[3] / static_cast<int64_t>(kIndexSize) != headers ||
      sizes[4] / static_cast<int64_t>(kToIndexSize) != headers)
    return HudsonBaseState::kInconsistent;
  return state;
}

bool HudsonArea::Exists() {
  for (const char* name : {kInfoFile, kHeaderFile, kTextFile, kIndexFile, kToIndexFile})
    if (!FileExists(PathOf(name))) return false;
  return true;
}

bool HudsonArea::IsBlankBase() {
  for (const char* name : {kInfoFile, kHeaderFile, kTextFile, kIndexFile, kToIndexFile})
    if (FileSizeOf(PathOf(name)) > 0) return false;
  return true;
}

uint16_t HudsonArea::WriteEmptyBase(DosFile& info) {
  uint16_t result = 0;
  auto note = [&result](bool ok) {
    if (!ok && result == 0) result = LastError();
  };
  const std::pair<const char*, size_t> others[] = {{kIndexFile, kIndexSize},
                                                   {kToIndexFile, kToIndexSize},
                                                   {kHeaderFile, kHeaderSize},
                                                   {kTextFile, kBlockSize}};
  for (const auto& [name, size] : others) {
    DosFile f;
    AssignFile(f, PathOf(name));
    f.SetOpenMode(0x42);
    bool ok = RewriteWithRetry(f, size);
    note(ok);
    if (ok) note(CloseFile(f));
  }
  counters_ = Counters{};
  uint8_t record[kInfoSize];
  counters_.Encode(record);
  note(TruncateRecords(info, 0));
  note(SeekRecord(info, 0));
  note(WriteWithRetry(info, record, 1));
  return result;
}

// The base looked missing or inconsistent without the lock. Under the writers' lock
// nobody is in the middle of a save: a base that is complete now is used, a base
// that holds nothing at all (another node may be creating it) is created, and only
// one that still does not agree is refused.
uint16_t HudsonArea::PrepareBase(HudsonBaseState state) {
  // Creation always starts with MSGINFO.BBS, so a base without it is nobody's work
  // in progress.
  if (state == HudsonBaseState::kInconsistent && !FileExists(PathOf(kInfoFile)))
    return kHudsonInconsistent;
  DosFile info;
  AssignFile(info, PathOf(kInfoFile));
  info.SetOpenMode(0x42);
  if (!OpenOrCreateWithRetry(info, kInfoSize)) return LastError();
  if (LockWithRetry(info, kLockOffset, kLockLength) != 0) return platform::kDosAccessDenied;
  uint16_t result = 0;
  state = CheckBase();
  if (state != HudsonBaseState::kComplete)
    result = IsBlankBase() ? WriteEmptyBase(info) : kHudsonInconsistent;
  UnlockRegion(info, kLockOffset, kLockLength);
  if (!CloseFile(info) && result == 0) result = LastError();
  return result;
}

uint16_t HudsonArea::Create(uint16_t, uint16_t) {
  if (readOnly_) return platform::kDosAccessDenied;
  DosFile info;
  AssignFile(info, PathOf(kInfoFile));
  info.SetOpenMode(0x42);
  if (!OpenOrCreateWithRetry(info, kInfoSize)) return LastError();
  if (LockWithRetry(info, kLockOffset, kLockLength) != 0) return platform::kDosAccessDenied;
  uint16_t result = WriteEmptyBase(info);
  UnlockRegion(info, kLockOffset, kLockLength);
  if (!CloseFile(info) && result == 0) result = LastError();
  return result;
}

bool HudsonArea::ReadCounters(int64_t* infoBytes) {
  if (infoBytes == nullptr) {
    uint8_t record[kInfoSize];
    if (!SeekRecord(info_, 0) || !ReadWithRetry(info_, record, 1)) return false;
    counters_ = Counters::Decode(record);
    return true;
  }
  // One byte more than the record: a read that stops at the record's end also says that
  // the file holds the counters and nothing else.
  uint8_t record[kInfoSize + 1];
  size_t got = 0;
  if (!SeekRecord(info_, 0) || info_.Handle().Read(record, sizeof record, &got) != 0) return false;
  *infoBytes = static_cast<int64_t>(got);
  if (got < kInfoSize) return false;
  counters_ = Counters::Decode(record);
  return true;
}

bool HudsonArea::WriteCounters() {
  uint8_t record[kInfoSize];
  counters_.Encode(record);
  return SeekRecord(info_, 0) && WriteWithRetry(info_, record, 1);
}

std::array<std::pair<DosFile*, size_t>, 5> HudsonArea::FilesWithRecordSizes() {
  return {{{&index_, kIndexSize},
           {&toIndex_, kToIndexSize},
           {&text_, kBlockSize},
           {&header_, kHeaderSize},
           {&info_, kInfoSize}}};
}

uint16_t HudsonArea::OpenFiles(bool retry) {
  uint16_t result = 0;
  for (const auto& [file, size] : FilesWithRecordSizes()) {
    file->SetOpenMode(0x42);
    if (retry) {
      if (!ResetWithRetry(*file, size)) result = LastError();
    } else if (!TryReset(*file, size)) {
      return LastError();
    }
  }
  return result;
}

void HudsonArea::CloseFiles() {
  for (DosFile* f : {&index_, &toIndex_, &text_, &header_, &info_}) CloseFile(*f);
}

void HudsonArea::OpenSizes(Sizes* sizes) {
  const std::pair<DosFile*, int64_t*> files[] = {{&header_, &sizes->header},
                                                 {&toIndex_, &sizes->toIndex},
                                                 {&index_, &sizes->index},
                                                 {&text_, &sizes->text}};
  for (const auto& [file, bytes] : files)
    if (!SizeInBytes(*file, bytes)) *bytes = -1;
}

uint16_t HudsonArea::OpenPrepared() {
  HudsonBaseState state = CheckBase();
  // Files that are all there but do not agree are what a killed writer leaves: they
  // are repaired under the lock once open. Anything else is prepared (or refused).
  const bool repairable = state == HudsonBaseState::kInconsistent && Exists() &&
                          FileSizeOf(PathOf(kInfoFile)) == static_cast<int64_t>(kInfoSize);
  if (state != HudsonBaseState::kComplete && !repairable) {
    uint16_t rc = PrepareBase(state);
    if (rc != 0) return rc;
  }
  uint16_t result = OpenFiles(true);
  if (result == 0 && !ReadCounters()) result = 1;
  if (result != 0) CloseFiles();
  return result;
}

uint16_t HudsonArea::OpenReadOnly() {
  // Every file for reading with nothing denied to others, at one attempt each: a base
  // the user may only read opens at once, and nothing is created, repaired or locked.
  for (const auto& [file, size] : FilesWithRecordSizes()) {
    file->SetOpenMode(0x40);
    if (!TryReset(*file, size)) {
      uint16_t rc = LastError();
      CloseFiles();
      return rc;
    }
  }
  // Nothing is written through a read-only open: its headers and index can be read in
  // blocks.
  header_.SetReadAhead(kReadAheadBlock);
  index_.SetReadAhead(kReadAheadBlock);
  damage_.clear();
  derivedIndex_.clear();
  int64_t infoBytes = -1;
  if (!ReadCounters(&infoBytes)) {
    if (infoBytes < 0) {
      uint16_t rc = LastError();
      CloseFiles();
      return rc;
    }
    // Without the counters nothing tells a killed save from the rest: read what is there.
    counters_ = Counters{};
    NoteDamage("msginfo.bbs is shorter than its 406-byte record");
    opened_ = true;
    return 0;
  }
  if (infoBytes > static_cast<int64_t>(kInfoSize))
    NoteDamage("msginfo.bbs is longer than its 406-byte record");
  Survey survey;
  if (SurveyBase(&survey) == 0) {
    for (const std::string& finding : survey.findings) NoteDamage(finding);
    if (survey.committed < survey.headers)
      NoteDamage("msghdr.bbs ends in a header of a save that did not finish");
    // Readers find messages through the index: a damaged one is read as the headers say.
    if (survey.rebuildIndex) {
      derivedIndex_.resize(size_t{survey.committed} * kIndexSize);
      Survey again = survey;
      if (ScanHeaders(survey.committed, &again, derivedIndex_.data(), nullptr) != 0)
        derivedIndex_.clear();
    }
  }
  opened_ = true;
  return 0;
}

uint16_t HudsonArea::Open() {
  if (opened_) return ReadCounters() ? 0 : 1;
  if (board_ < 1 || board_ > kBoards) return kHudsonBadBoard;
  if (readOnly_) return OpenReadOnly();
  // The usual base is whole: its five files open at the first attempt and MSGINFO.BBS
  // holds the counters alone; what the files hold is then learnt from the open files.
  // Any other base goes the long way, looked at by name first.
  int64_t infoBytes = -1;
  uint16_t result = OpenFiles(false);
  if (result == 0 && !ReadCounters(&infoBytes)) result = 1;
  if (result != 0 || infoBytes != static_cast<int64_t>(kInfoSize)) {
    CloseFiles();
    result = OpenPrepared();
    if (result != 0) return result;
  }
  Sizes sizes;
  OpenSizes(&sizes);
  opened_ = true;
  // Looked at without the lock, the tail may be another writer's save in progress; the
  // repair and the check after it are made under the lock.
  if (!TailLooksWhole(sizes)) result = RepairUnderLock();
  opened_ = false;
  if (result != 0) {
    CloseFiles();
    return result;
  }
  opened_ = true;
  return 0;
}

uint16_t HudsonArea::Close() {
  if (!opened_) return 0;
  uint16_t result = 0;
  for (DosFile* f : {&index_, &toIndex_, &text_, &header_, &info_})
    if (!CloseFile(*f) && result == 0) result = LastError();
  opened_ = false;
  locked_ = false;  // closing MSGINFO.BBS dropped the lock
  derivedIndex_.clear();
  return result;
}

uint16_t HudsonArea::TakeLock() {
  if (locked_) return 0;
  if (!opened_) return kFileNotOpen;
  if (readOnly_) return platform::kDosAccessDenied;
  if (int rc = LockWithRetry(info_, kLockOffset, kLockLength); rc != 0)
    return static_cast<uint16_t>(rc);
  locked_ = true;
  // Other writers may have posted since the counters were read.
  if (!ReadCounters()) {
    uint16_t rc = LastError() != 0 ? LastError() : kShortRead;
    ReleaseLock();
    return rc;
  }
  return 0;
}

bool HudsonArea::Lock() {
  return TakeLock() == 0;
}

uint16_t HudsonArea::ReleaseLock() {
  if (!locked_) return 0;
  locked_ = false;
  const int rc = UnlockRegion(info_, kLockOffset, kLockLength);
  if (rc == 0) return 0;
  CloseFile(info_);
  info_.SetOpenMode(0x42);
  ResetWithRetry(info_, kInfoSize);  // when it fails, the counters can be read no more
  return static_cast<uint16_t>(rc);
}

bool HudsonArea::Unlock() {
  if (!locked_) return true;
  bool wrote = WriteCounters() && (!CommitAfterSave() || CommitFile(info_));
  bool released = ReleaseLock() == 0;
  return wrote && released;
}

uint16_t HudsonArea::FindEnds(FileEnds* ends) {
  uint16_t result = 0;
  const std::pair<DosFile*, uint32_t*> files[] = {{&index_, &ends->index},
                                                  {&toIndex_, &ends->toIndex},
                                                  {&text_, &ends->text},
                                                  {&header_, &ends->header}};
  for (const auto& [file, records] : files)
    if (!SeekEnd(*file, records) && result == 0) result = LastError();
  return result;
}

uint16_t HudsonArea::SeekAllToEnd() {
  FileEnds ends;
  return FindEnds(&ends);
}

uint16_t HudsonArea::SeekIndexesTo(uint16_t record) {
  uint16_t result = 0;
  for (DosFile* f : {&index_, &toIndex_, &header_})
    if (!SeekRecord(*f, record) && result == 0) result = LastError();
  return result;
}

uint16_t HudsonArea::AppendExport(const std::string& path, uint16_t record, int64_t* sizeBefore) {
  *sizeBefore = -1;
  DosFile list;
  AssignFile(list, path);
  list.SetOpenMode(0x42);
  if (!OpenOrCreateWithRetry(list, kExportEntrySize)) return LastError();
  uint8_t entry[kExportEntrySize];
  shared::PutU16(entry, record);
  // Entries go at the true end: a half entry left by someone else is not ours to fix.
  if (!SeekEndBytes(list, sizeBefore)) {
    *sizeBefore = -1;
    return LastError();
  }
  if (!WriteWithRetry(list, entry, 1)) return LastError();
  return CloseFile(list) ? 0 : LastError();
}

void HudsonArea::CutExportList(const std::string& path, int64_t sizeBefore) {
  if (sizeBefore < 0) return;  // the list was never reached: nothing of ours is in it
  DosFile list;
  AssignFile(list, path);
  list.SetOpenMode(0x42);
  if (!ResetWithRetry(list, 1)) return;
  TruncateRecords(list, static_cast<uint32_t>(sizeBefore));
  CloseFile(list);
}

uint16_t HudsonArea::AppendToExportList(std::string_view fileName, uint16_t record) {
  int64_t before = 0;
  return AppendExport(SideFilePath(ExportListDirectory(), std::string(fileName).c_str()), record,
                      &before);
}

uint32_t HudsonArea::IndexRecordCount() {
  if (!located_) return 0;
  int64_t size = FileSizeOf(PathOf(kIndexFile));
  return size < 0 ? 0 : static_cast<uint32_t>(size / static_cast<int64_t>(kIndexSize));
}

uint16_t HudsonArea::GetTotalMessages() {
  return counters_.total;
}
uint16_t HudsonArea::GetLowNumber() {
  return counters_.low;
}
int32_t HudsonArea::GetHighNumber() {
  return counters_.high;
}

}  // namespace veldc::poster
