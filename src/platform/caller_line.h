#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The caller's connection as the host hands it to a door: standard input and output,
// or an inherited socket or serial descriptor, plus the descriptors of the local
// console. Reads never wait unless asked to; writes report a line that has gone
// instead of ending the program.

namespace veldc::platform {

enum class LineWait {
  kReadable,     // bytes, an end of file or an error are there to be read
  kTimeout,      // nothing came within the time
  kInterrupted,  // a signal arrived while waiting
  kOutputGone,   // the output side has hung up or failed (a pipe with no reader left)
};

// Waits up to timeoutMs (negative: without limit) until fd has something to read, or
// until outFd (when it is another open descriptor) reports a hang-up or an error.
LineWait WaitForInput(int fd, int timeoutMs, int outFd = -1);

// Reads what has arrived without waiting: the count (> 0), 0 at end of file, -1 when
// nothing is there now (or a signal came), -2 when the line is gone (a read error).
long ReadLineBytes(int fd, uint8_t* buffer, size_t size);

// Writes up to size bytes, waiting while the line is full: the count written (> 0),
// -1 when a signal arrived before anything was written, -2 when the other end is gone.
// `socket` (known once per descriptor, see descriptor_info.h) sends without raising
// SIGPIPE.
long WriteLineBytes(int fd, const uint8_t* data, size_t size, bool socket);

enum class DescriptorKind { kClosed, kTerminal, kSocket, kPipe, kFile, kOther };

// True when the descriptor is open for both reading and writing, as a caller's line
// must be (a socket always is; standard output alone or a write-only handle is not).
bool ReadsAndWrites(int fd);

// Keeps the descriptor from being inherited by child programs (the flag belongs to
// this process's descriptor only, not to the BBS that handed it over).
void KeepFromChildren(int fd);

// Ends the connection: a socket is shut down both ways, a terminal line drops its
// modem signals; nothing happens to pipes and files.
void DropConnection(int fd);

// How the line's bytes move, or why they cannot, for the log; "" where the host has
// one way only.
std::string LineNote(int fd);

// Opens a file or device for appending (created when missing), not inherited by
// children: the descriptor, or -1.
int OpenAppendDescriptor(const std::string& hostPath);

// Closes a descriptor this program opened itself.
void CloseDescriptor(int fd);

}  // namespace veldc::platform
