#pragma once

// Shared pieces of the kill and load tests: where a program writes (from a traced run),
// and the walks that check a door directory and a message base afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poster/bases/hudson_snapshot.h"

namespace veldc::stress {

// One call that changes a file: the system call, which of its calls it was in the
// program's run (counting from 1, as the fault injection counts) and the file's path.
struct FileCall {
  std::string syscall;
  int nth = 0;
  std::string path;
};

// The system calls a kill is tried at.
inline const std::vector<std::string> kWriteCalls = {"write",  "ftruncate", "fsync",
                                                     "unlink", "rename",    "renameat2"};

// argv wrapped so that every call of kWriteCalls is recorded in traceFile.
std::vector<std::string> Traced(const std::string& traceFile, const std::vector<std::string>& argv);

// The calls of a recorded run that touch files in `dir` (a real path, no symbolic links);
// a bare file name counts as in `dir`.
std::vector<FileCall> FileCallsIn(const std::string& traceFile, const std::string& dir);

// The path without symbolic links, as the trace shows it.
std::string RealPath(const std::string& path);

// The 9-byte records of a stock file; a torn or broken record fails the result.
::testing::AssertionResult ReadStock(const std::string& path, std::vector<std::string>* ids);

// The lines of USED.ID (without their line ends).
std::vector<std::string> ReadUsedIds(const std::string& path);

// Names in dir matching a DOS pattern such as "R???????.JNL" (ignoring case).
std::vector<std::string> FilesLike(const std::string& dir, const std::string& pattern);

// A Hudson board that is whole: numbers 1..n without a gap at header records 0..n-1,
// the files agree, and the counters count n messages with n as the highest number.
::testing::AssertionResult HudsonBoardIsWhole(const std::string& location,
                                              std::vector<poster::HudsonMessage>* messages);

}  // namespace veldc::stress
