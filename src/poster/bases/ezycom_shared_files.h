#pragma once

#include <cstdint>
#include <string>

#include "poster/bases/ezycom_format.h"

// The three files of an Ezycom base directory that serve every area: the addressee
// index (appended to by the writers of all areas at once), the export flags and the
// message counts (one entry per area, each area's entry touched only by its writer).
// Every operation opens and closes the file itself.

namespace veldc::poster::ezycom {

// Creates whichever of the three files is missing: an empty index, 1024 zero export
// flags, 1024 zero counts. A new file appears whole or not at all, so a node that
// creates it at the same moment as another cannot wipe what the other wrote.
// Failures are not reported: the next save works without the files.
void EnsureSharedFiles(const std::string& baseDir);
// Appends one record to the index at its true end, even while writers of other
// areas append too; false when it could not be written.
bool AppendFastRecord(const std::string& path, const FastRecord& record);
// Marks the area as having mail to export.
bool SetExportFlag(const std::string& path, int area);
// The area's message count.
bool ReadCount(const std::string& path, int area, uint16_t* count);
bool WriteCount(const std::string& path, int area, uint16_t count);
// For the area's message numbers first to first + n - 1 (low 16 bits as the index
// keeps them), sets present[i] when the index holds a record of that number; false
// when the index could not be read.
bool FindFastRecords(const std::string& path, int area, uint32_t first, uint32_t n,
                     uint8_t* present);

}  // namespace veldc::poster::ezycom
