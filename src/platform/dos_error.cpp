/*
 * Translates host errno values into DOS error codes, and those codes into short texts. Several
 * errno values share one DOS code, so the host's exact reason cannot be told from the result, and
 * a default in each switch gives every other value an answer.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace veldc::platform {

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosBadHandle;
    case ENOMEM:
      return kDosOutOfMemory;
    // A lock request that does not wait can report a region held by another process as EAGAIN.
    case EAGAIN:
    case EDEADLK:
      return kDosLockViolation;
    case ENOSPC:
#ifdef EDQUOT
    // Not every host defines EDQUOT; a used-up quota counts as a full disk.
    case EDQUOT:
#endif
    case EFBIG:
      return kDosDiskFull;
    case EEXIST:
    case ENOTEMPTY:
      return kDosFileExists;
    case EIO:
      return kDosReadFault;
    default:
      return kDosWriteFault;
  }
}

// The texts are string literals: the caller never frees them, and an unlisted code yields "error"
// rather than null.
const char* DosErrorText(int code) {
  switch (code) {
    case kDosOk:
      return "no error";
    case kDosInvalidFunction:
      return "invalid function";
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kDosBadHandle:
      return "invalid handle";
    case kDosOutOfMemory:
      return "out of memory";
    case kDosWriteFault:
      return "write fault";
    case kDosReadFault:
      return "read fault";
    case kDosLockViolation:
      return "lock violation";
    case kDosDiskFull:
      return "disk full";
    case kDosFileExists:
      return "file exists";
    default:
      return "error";
  }
}

}  // namespace veldc::platform
