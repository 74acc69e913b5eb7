#pragma once

// DOS error codes as the programs report them, and their mapping from host errors.

namespace veldc::platform {

enum DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosBadHandle = 6,
  kDosOutOfMemory = 8,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosLockViolation = 33,
  kDosDiskFull = 39,
  kDosFileExists = 80,
};

// The DOS code for a host errno value (29 for a write fault nobody named better).
int DosErrorFromErrno(int err);

// A short English text for a DOS code, for console and log lines.
const char* DosErrorText(int code);

}  // namespace veldc::platform
