#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"
#include "shared/setup_record.h"

// VDCSETUP.CFG as the setup holds it: open for update from start-up to the end, so
// that a second setup cannot write it meanwhile, while doors may still read it.

namespace veldc::setup {

class SetupFile {
 public:
  // Opens the existing file; 0, 2 when there is none, other DOS codes.
  int Open(std::string_view path);
  // Creates the file (or opens one made meanwhile) for a new setup; 0 or a DOS code.
  int Create(std::string_view path);
  // True when the file holds no byte: a creation that was stopped half-way, which the
  // setup repeats.
  bool IsEmpty() const;
  // Reads the record at offset 0 (a short file gives zeros for the rest) and applies
  // the load check on the locked port speed.
  int Load(shared::SetupRecord* record);
  // Writes the whole record at offset 0 and puts it on disk.
  int Save(const shared::SetupRecord& record);
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  platform::File file_;
};

// Why a path could not be opened, for the sysop: the platform's own explanation when
// the path does not resolve (an unmapped drive, two names differing only in case),
// else the text of the DOS code.
std::string OpenFailureReason(std::string_view path, int dosError);

}  // namespace veldc::setup
