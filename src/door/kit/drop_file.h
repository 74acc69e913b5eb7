#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/kit/drop_formats.h"
#include "door/kit/kit.h"
#include "door/kit/kit_files.h"
#include "door/kit/write_back_record.h"

// Finding the BBS's drop file in the drop directory, reading it into KitControl, and
// writing the changed caller data back into it when the door ends.

namespace veldc::kit {

struct DropSource {
  DropFileKind kind = DropFileKind::kLocal;
  std::string path;         // the file written back (EXITINFO.BBS for its kinds)
  std::string dorinfoPath;  // the DORINFO file read beside EXITINFO.BBS
  bool hasLine = false;     // DOOR32.SYS named the connection
  Door32Line line;
};

// Reads the drop file of `dir` (empty: the current directory) in the kit's order:
// DORINFO1.DEF or DORINFOx.DEF (with EXITINFO.BBS), CHAIN.TXT, SFDOORS.DAT, DOOR.SYS,
// CALLINFO.BBS, DOOR32.SYS. False with *error naming the directory when none can be
// used. A DOOR32.SYS beside another file still names the connection.
bool ReadDropFile(std::string_view dir, KitControl* control, DropSource* source, std::string* error,
                  const RetryNote& onRetry);

struct WriteBackResult {
  bool ok = true;        // false: *message says what failed; the file may be unchanged
  bool changed = false;  // bytes of the file were rewritten
  std::string message;
  // The fields whose change from `before` alters the file's bytes: what the file
  // carries back to the BBS. Without `before`, or when the file could not be read,
  // the fields the kind's layout has.
  unsigned carried = 0;
};

// The file the new bytes are written to, beside the drop file, before they take its
// name.
inline constexpr std::string_view kWriteBackTemporary = "VELDCDRP.TMP";

// Writes the write-back fields of the kind into the file that was read: only the
// bytes of changed fields differ and the length of a binary file never changes. The
// new bytes replace the file in one step (a file of their own, synced, renamed over
// it); nothing is written when nothing changed. `before` are the fields as the
// file gave them.
WriteBackResult WriteBackDropFile(const DropSource& source, const KitControl& control,
                                  const RetryNote& onRetry,
                                  const WriteBackFields* before = nullptr);

// The name of a kind for diagnostics ("DOOR.SYS (long)").
const char* DropFileKindName(DropFileKind kind);

}  // namespace veldc::kit
