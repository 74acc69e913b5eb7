#include "platform/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace veldc::platform {

LineWait WaitForInput(int fd, int timeoutMs, int outFd) {
  // The output side is asked for no events: a hang-up or an error is reported anyway,
  // and a pipe whose reader has gone shows POLLERR long before a write would fail.
  struct pollfd p[2] = {{fd, POLLIN, 0}, {outFd, 0, 0}};
  nfds_t count = outFd >= 0 && outFd != fd ? 2 : 1;
  int rc = poll(p, count, timeoutMs < 0 ? -1 : timeoutMs);
  if (rc < 0) return errno == EINTR ? LineWait::kInterrupted : LineWait::kReadable;
  if (count == 2 && (p[1].revents & (POLLHUP | POLLERR)) != 0) return LineWait::kOutputGone;
  if (rc > 0) return LineWait::kReadable;
  return LineWait::kTimeout;
}

long ReadLineBytes(int fd, uint8_t* buffer, size_t size) {
  struct pollfd p {
    fd, POLLIN, 0
  };
  int rc = poll(&p, 1, 0);
  if (rc == 0) return -1;
  if (rc < 0) return errno == EINTR ? -1 : -2;
  if (p.revents & POLLNVAL) return -2;
  // POLLHUP with data still buffered: read it first; the read after it returns 0.
  ssize_t got = read(fd, buffer, size);
  if (got > 0) return static_cast<long>(got);
  if (got == 0) return 0;
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return -1;
  return -2;  // EIO on a hung-up terminal, ECONNRESET on a socket
}

long WriteLineBytes(int fd, const uint8_t* data, size_t size, bool socket) {
  for (;;) {
    ssize_t n = socket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && errno == EINTR) return -1;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor the BBS left non-blocking: wait until it takes bytes again.
      struct pollfd p {
        fd, POLLOUT, 0
      };
      if (poll(&p, 1, -1) < 0 && errno == EINTR) return -1;
      continue;
    }
    return -2;
  }
}

bool ReadsAndWrites(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
}

void KeepFromChildren(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void DropConnection(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  if (S_ISSOCK(st.st_mode)) {
    shutdown(fd, SHUT_RDWR);
  } else if (isatty(fd)) {
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
      // Speed 0 lowers DTR, which makes the modem hang up.
      cfsetospeed(&t, B0);
      cfsetispeed(&t, B0);
      tcsetattr(fd, TCSANOW, &t);
    }
  }
}

std::string LineNote(int) {
  return "";
}

int OpenAppendDescriptor(const std::string& hostPath) {
  return open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace veldc::platform
