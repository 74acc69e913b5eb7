/*
 * Holds the parts of File that need no host call of their own: position bookkeeping, moving, and
 * decoding the DOS open mode, along with a few helpers built on StatFile and Open. A File owns its
 * descriptor, and fd_ below zero marks it as closed, which moving relies on to hand the descriptor
 * over.
 */
#include <cstdio>
#include <random>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"

// What File and the whole-file operations do alike on every host.

namespace veldc::platform {

int File::WriteDone(size_t done, size_t* written) {
  if (written != nullptr) *written = done;
  if (appends_) {
    // Another program may have appended too, so the end cannot be worked out from done; -1 marks
    // both positions as unknown.
    pos_ = hostPos_ = -1;  // at the end, wherever that now is
  } else if (!streams_) {
    pos_ += static_cast<int64_t>(done);
    // The write left the host's position here as well: 20 bytes written at 100 put both at 120,
    // and a write that follows needs no seek.
    hostPos_ = pos_;
  }
  return 0;
}

int File::Seek(int64_t position) {
  if (fd_ < 0) return kDosBadHandle;
  if (position < 0) return kDosInvalidFunction;
  pos_ = position;
  return 0;
}

// Bits 0 to 2 give the access and bits 4 to 6 the sharing: 0x42 has 2 (read-write) below and 4
// (deny-none) above. Bits 3 and 7 are ignored, and unlisted values fall back to reading and
// compatibility.
OpenMode OpenModeFromDos(uint8_t mode) {
  OpenMode m;
  switch (mode & 0x07) {
    case 1:
      m.access = Access::kWrite;
      break;
    case 2:
      m.access = Access::kReadWrite;
      break;
    default:
      m.access = Access::kRead;
      break;
  }
  switch ((mode >> 4) & 0x07) {
    case 1:
      m.share = Share::kDenyAll;
      break;
    case 2:
      m.share = Share::kDenyWrite;
      break;
    case 3:
      m.share = Share::kDenyRead;
      break;
    case 4:
      m.share = Share::kDenyNone;
      break;
    default:
      m.share = Share::kCompatibility;
      break;
  }
  return m;
}

File::~File() {
  Close();
}

File::File(File&& other) noexcept
    : fd_(other.fd_),
      readOnly_(other.readOnly_),
      appends_(other.appends_),
      streams_(other.streams_),
      pos_(other.pos_),
      hostPos_(other.hostPos_),
      denial_(other.denial_),
      hostPath_(std::move(other.hostPath_)),
      locks_(std::move(other.locks_)) {
  // Without this both objects would close the same descriptor.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, since its descriptor would be lost once fd_ is
    // overwritten; the self-check above keeps this from closing the very file being moved.
    Close();
    fd_ = other.fd_;
    readOnly_ = other.readOnly_;
    appends_ = other.appends_;
    streams_ = other.streams_;
    pos_ = other.pos_;
    hostPos_ = other.hostPos_;
    denial_ = other.denial_;
    hostPath_ = std::move(other.hostPath_);
    locks_ = std::move(other.locks_);
    other.fd_ = -1;
  }
  return *this;
}

const char* DenialText(Denial denial) {
  switch (denial) {
    case Denial::kSharing:
      return "in use by another program";
    case Denial::kPermission:
      return "permission denied";
    case Denial::kReadOnlyDisk:
      return "read-only file system";
    case Denial::kDirectory:
      return "is a directory";
    case Denial::kNone:
      break;
  }
  return "";
}

bool FileExists(std::string_view dosPath) {
  FileStatus st = StatFile(dosPath);
  return st.exists && !st.directory;
}

int CreateUniqueFile(std::string_view directory, File* file, std::string* dosPath) {
  static std::mt19937 generator{std::random_device{}()};
  std::string dir = WithTrailingSeparator(directory);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(generator()));
    std::string candidate = dir + name;
    // Creating exclusively is itself the test for uniqueness, so no other program can take the
    // name between a check and the create.
    OpenMode mode{Access::kReadWrite, Share::kCompatibility, Create::kExclusive};
    mode.nameIsNew = true;
    int rc = file->Open(candidate, mode);
    if (rc == kDosFileExists) continue;
    // Only a name already taken is worth another try; other errors end the search at once.
    if (rc != 0) return rc;
    *dosPath = candidate;
    return 0;
  }
  return kDosFileExists;
}

}  // namespace veldc::platform
