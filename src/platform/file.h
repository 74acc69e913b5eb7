#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files opened the DOS way: an access mode and a sharing mode that other processes
// must respect, region locks, and the few whole-file operations the programs need.
// Every operation returns 0 or a DOS error code (see dos_error.h).

namespace veldc::platform {

enum class Access { kRead, kWrite, kReadWrite };

// DOS sharing modes. kCompatibility is an open that names no sharing: it neither
// takes nor checks any share lock.
enum class Share { kCompatibility, kDenyAll, kDenyWrite, kDenyRead, kDenyNone };

enum class Create {
  kNo,         // the file must exist (2 when it does not)
  kIfMissing,  // open it, or create it empty
  kTruncate,   // create it, or empty it once the sharing check has passed
  kExclusive,  // create it; 80 when it exists
};

// Why an open was refused with code 5. Only a sharing conflict can end by waiting; the
// host's refusals (no permission, a read-only disk, a directory) stay until a sysop acts.
enum class Denial { kNone, kSharing, kPermission, kReadOnlyDisk, kDirectory };

// "in use by another program", "permission denied", "read-only file system", "is a
// directory"; "" for kNone.
const char* DenialText(Denial denial);

struct OpenMode {
  Access access = Access::kRead;
  Share share = Share::kCompatibility;
  Create create = Create::kNo;
  bool append = false;  // every write goes to the end of the file
  // An exclusive create of a name the program made unique itself: the name is not
  // searched for in other cases (only its directory is), which spares a directory
  // listing per file in a large directory.
  bool nameIsNew = false;
};

// The access and sharing of a DOS open-mode byte (0x40 read deny-none, 0x42 read-write
// deny-none, 0x22 read-write deny-write, ...).
OpenMode OpenModeFromDos(uint8_t mode);

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the file; 0, 2 missing file, 3 missing directory, 5 denied by the sharing of
  // another open (in any process) or by the host, other codes for other errors.
  int Open(std::string_view dosPath, OpenMode mode);
  bool IsOpen() const { return fd_ >= 0; }
  // Why the last Open returned 5 (kNone after any other outcome); kept by Close.
  Denial LastDenial() const { return denial_; }
  // Closes the file and drops its share and region locks; 0 when it was not open.
  int Close();

  // Reads up to count bytes at the current position; *got is what arrived (0 at the end).
  int Read(void* buffer, size_t count, size_t* got);
  // Writes all count bytes (39 when the disk is full); *written may be null.
  int Write(const void* buffer, size_t count, size_t* written = nullptr);
  // The position is kept here and given to the host only when a write needs it there:
  // a seek costs nothing, and reading at a position does not move the host's.
  int Seek(int64_t position);
  int SeekToEnd(int64_t* position = nullptr);
  int64_t Position() const;
  int Size(int64_t* size) const;
  int Truncate(int64_t size);
  // When the open file was last written, in seconds since 1970 (UTC); 6 when not open.
  int ModifiedTime(int64_t* unixSeconds) const;
  // Writes the host's buffers of this file to disk.
  int Commit();

  // DOS region lock on [offset, offset + length): 0, or 33 when another open holds an
  // overlapping lock. Closing the file releases its locks.
  int LockRegion(uint32_t offset, uint32_t length);
  // Releases a region locked through this file; 33 when it holds no such lock. When the
  // host fails to release it, its code is returned and the region stays held.
  int UnlockRegion(uint32_t offset, uint32_t length);

  // The host path the file was opened under.
  const std::string& HostPath() const { return hostPath_; }
  // The host descriptor, for the platform layer's own use (terminal checks, children).
  int Descriptor() const { return fd_; }

 private:
  // Where the host's own position of the descriptor is, when known (-1: not known, as
  // after an appending write); the next write seeks there only when pos_ differs.
  bool SyncHostPosition() const;
  // After a whole write of `done` bytes: tells the caller and moves the positions on.
  int WriteDone(size_t done, size_t* written);

  int fd_ = -1;
  bool readOnly_ = false;        // opened for reading only: its region locks are shared
  bool appends_ = false;         // every write goes to the end
  bool streams_ = false;         // no positions (a pipe or a device): plain reads and writes
  mutable int64_t pos_ = 0;      // the position reads and writes use; -1 when not known
  mutable int64_t hostPos_ = 0;  // the descriptor's own position; -1 when not known
  Denial denial_ = Denial::kNone;
  std::string hostPath_;
  std::vector<std::pair<uint32_t, uint32_t>> locks_;
};

struct FileStatus {
  bool exists = false;
  bool directory = false;
  bool readOnly = false;
  int64_t size = 0;
  uint32_t dosDateTime = 0;  // modification time, DOS packed (date high, time low)
};

// Whether the path exists and what it is; never fails.
FileStatus StatFile(std::string_view dosPath);
// True when the path names an existing regular file.
bool FileExists(std::string_view dosPath);
// Deletes a file; 0, 2 when it does not exist.
int RemoveFile(std::string_view dosPath);
// Renames a file; 0, 2 when the source is missing, 80 when the target exists.
int RenameFile(std::string_view fromDosPath, std::string_view toDosPath);
// The same, but the new name is used exactly as written in its directory (which is
// found in any case), without searching for it in other cases: for a caller that has
// already looked at the directory's names in every case. Never replaces a file.
int RenameFileToNewName(std::string_view fromDosPath, std::string_view toDosPath);
// What ReplaceFile did: `error` is 0 or the DOS code of the step that failed (2 when the
// source is missing). `replaced` says whether the new file has the name; it is true
// with an error when only writing the directory to disk failed: every program sees the
// new file, but a crash of the host may bring the old one back.
struct Replacement {
  int error = 0;
  bool replaced = false;
};
// Puts the file `fromDosPath` in the place of `toDosPath` in one step, replacing a file
// of that name (found ignoring case) or taking the name when there is none, and writes
// the directory to disk. There is no moment at which the target name is missing. Both
// must lie in one directory.
Replacement ReplaceFile(std::string_view fromDosPath, std::string_view toDosPath);
// ReplaceFile for a target the caller holds open in `held`, so that no other program
// writes it meanwhile. A host that cannot rename over a file some handle has open
// (Wine; Windows file systems without POSIX renames) gets the hold given up and the
// replace tried once more. `held` may be closed afterwards.
Replacement ReplaceHeldFile(std::string_view fromDosPath, std::string_view toDosPath, File* held);
// Creates and opens (read-write, no sharing named) a new file with a unique
// eight-hex-digit name in the directory; *dosPath receives its full name.
int CreateUniqueFile(std::string_view directory, File* file, std::string* dosPath);

}  // namespace veldc::platform
