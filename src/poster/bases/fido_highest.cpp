// The highest number kept between runs, trusted only while the directory is provably
// unchanged since it was written.

#include <cstring>
#include <span>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "poster/bases/fido_area.h"
#include "shared/crc32.h"
#include "shared/record_bytes.h"

namespace veldc::poster {

using namespace fido;
using shared::GetU32;
using shared::PutU32;

namespace {

constexpr char kMagic[8] = {'V', 'D', 'C', 'H', 'I', 'G', 'H', '1'};
constexpr size_t kCrcOffset = kHighestRecordSize - 4;

void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t GetU64(const uint8_t* p) {
  return GetU32(p) | (uint64_t{GetU32(p + 4)} << 32);
}

uint32_t RecordCrc(const uint8_t* bytes) {
  return shared::Crc32Update(std::span<const uint8_t>(bytes, kCrcOffset), 0xFFFFFFFFu);
}

}  // namespace

namespace fido {

void EncodeHighestRecord(const HighestRecord& record, uint8_t* bytes) {
  std::memset(bytes, 0, kHighestRecordSize);
  std::memcpy(bytes, kMagic, sizeof kMagic);
  const platform::ChangeStamp& d = record.directory;
  PutU64(bytes + 8, d.device);
  PutU64(bytes + 16, d.inode);
  PutU64(bytes + 24, static_cast<uint64_t>(d.modifiedSeconds));
  PutU32(bytes + 32, static_cast<uint32_t>(d.modifiedNanos));
  PutU64(bytes + 36, static_cast<uint64_t>(d.changedSeconds));
  PutU32(bytes + 44, static_cast<uint32_t>(d.changedNanos));
  PutU32(bytes + 48, static_cast<uint32_t>(record.highest));
  PutU64(bytes + 52, static_cast<uint64_t>(record.listedAt));
  PutU32(bytes + kCrcOffset, RecordCrc(bytes));
}

bool DecodeHighestRecord(const uint8_t* bytes, HighestRecord* record) {
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
      GetU32(bytes + kCrcOffset) != RecordCrc(bytes))
    return false;
  HighestRecord r;
  platform::ChangeStamp& d = r.directory;
  d.valid = true;
  d.device = GetU64(bytes + 8);
  d.inode = GetU64(bytes + 16);
  d.modifiedSeconds = static_cast<int64_t>(GetU64(bytes + 24));
  d.modifiedNanos = static_cast<int32_t>(GetU32(bytes + 32));
  d.changedSeconds = static_cast<int64_t>(GetU64(bytes + 36));
  d.changedNanos = static_cast<int32_t>(GetU32(bytes + 44));
  r.highest = static_cast<int32_t>(GetU32(bytes + 48));
  r.listedAt = static_cast<int64_t>(GetU64(bytes + 52));
  if (r.highest < 1 || r.highest > kHighestNumber) return false;
  *record = r;
  return true;
}

uint32_t HighestSlotOffset(const platform::ChangeStamp& stamp) {
  const uint64_t mixed = (stamp.device * 0x9E3779B97F4A7C15ull) ^ stamp.inode;
  return static_cast<uint32_t>((mixed ^ (mixed >> 29)) % kHighestSlots * kHighestRecordSize);
}

}  // namespace fido

bool FidoArea::TakeRecordedHighest() {
  // The directory is looked at before the record: a change after this look is one made
  // while this post runs, which the rename meets as it would after a listing.
  const platform::ChangeStamp now = platform::StampOf(location_);
  const std::string cache = platform::CacheDirectory(false);
  if (!now.valid || cache.empty()) return false;
  platform::File file;
  if (file.Open(cache + kHighestFile, {platform::Access::kRead, platform::Share::kDenyNone}) != 0)
    return false;
  uint8_t bytes[kHighestRecordSize];
  size_t got = 0;
  if (file.Seek(HighestSlotOffset(now)) != 0 || file.Read(bytes, sizeof bytes, &got) != 0 ||
      got != sizeof bytes)
    return false;
  HighestRecord record;
  if (!DecodeHighestRecord(bytes, &record) || !platform::SameStamp(record.directory, now))
    return false;
  const int64_t clock = platform::UnixTimeNow();
  // A listing time ahead of the clock means the clock was set back: times prove nothing.
  if (record.listedAt > clock || clock - record.listedAt >= kHighestTrustSeconds) return false;
  highestSaved_ = record.highest;
  listedAt_ = record.listedAt;
  composerFiles_.clear();
  listedForSaving_ = true;
  highestFromRecord_ = true;
  fresh_ = true;
  return true;
}

void FidoArea::RecordHighest() {
  // Without a listing or a record, or after another program's change since, the
  // number may lie below another message's; a killed composer's file not yet old enough
  // to go is swept by a later listing.
  const bool known = listedForSaving_ && fresh_ && composerFiles_.empty();
  recordedStamp_ = known ? WriteHighestRecord() : platform::ChangeStamp{};
}

platform::ChangeStamp FidoArea::WriteHighestRecord() {
  // The message just saved is stamped by the clock of its own file system, after every
  // change this post made to the directory; were it gone, the directory may be another.
  // Looking at its times first has a host that hands out coarse times until they are
  // looked at give it a fine one.
  const std::string saved = PathOf(MessageFileName(current_));
  platform::StampOf(saved);
  platform::ChangeStamp directory, touched;
  // The touch must come in a later clock tick than the directory's last change, so that
  // whatever changes the directory after this look gets a later time than the one
  // recorded; within one tick a change could leave both times as they are. While other
  // programs change files, the first touch may be handed the very time the directory
  // got; a second one, of a file whose times were just looked at, gets a finer one.
  for (int touch = 0; touch < 2; ++touch) {
    if (platform::TouchFile(saved) != 0) return {};
    directory = platform::StampOf(location_);
    touched = platform::StampOf(saved);
    if (touched.device == directory.device && platform::StampAfter(touched, directory)) break;
  }
  if (touched.device != directory.device || !platform::StampAfter(touched, directory)) return {};
  if (!highestFileTried_) {
    highestFileTried_ = true;
    const std::string cache = platform::CacheDirectory(true);
    if (!cache.empty())
      highestFile_.Open(
          cache + kHighestFile,
          {platform::Access::kReadWrite, platform::Share::kDenyNone, platform::Create::kIfMissing});
  }
  if (!highestFile_.IsOpen()) return {};
  // A record left from before this post no longer matches the directory, so one killed
  // before this write leaves nothing to be believed.
  HighestRecord record;
  record.directory = directory;
  record.highest = highestSaved_;
  record.listedAt = listedAt_;
  uint8_t bytes[kHighestRecordSize];
  EncodeHighestRecord(record, bytes);
  if (highestFile_.Seek(HighestSlotOffset(directory)) != 0 ||
      highestFile_.Write(bytes, sizeof bytes) != 0)
    return {};
  return directory;
}

}  // namespace veldc::poster
