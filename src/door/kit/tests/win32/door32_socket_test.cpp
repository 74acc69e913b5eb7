// The door on Windows with its caller on a Winsock socket that the BBS let it inherit
// and named in DOOR32.SYS, as Windows BBSes start doors.

#include <gtest/gtest.h>
#include <winsock2.h>

#include <chrono>
#include <string>
#include <thread>

#include "../drop_fixtures.h"
#include "test_support.h"

namespace veldc::kit {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using veldc::testing::TempDir;

std::string Door() {
  std::string path = std::string(VELDC_TEST_DIR) + "/veldc_kit_test_door.exe";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// A loopback connection: the BBS's end, which the door inherits, and the caller's.
class LoopbackCall {
 public:
  LoopbackCall() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof addr;
    bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    caller_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(caller_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    door_ = accept(listener, nullptr, nullptr);
    closesocket(listener);
    inheritable_ = SetHandleInformation(reinterpret_cast<HANDLE>(door_), HANDLE_FLAG_INHERIT,
                                        HANDLE_FLAG_INHERIT) != 0;
  }
  ~LoopbackCall() {
    if (door_ != INVALID_SOCKET) closesocket(door_);
    closesocket(caller_);
  }
  bool Connected() const { return door_ != INVALID_SOCKET && caller_ != INVALID_SOCKET; }
  bool Inheritable() const { return inheritable_; }
  std::string DoorHandle() const { return std::to_string(static_cast<unsigned long long>(door_)); }
  void CloseDoorEnd() {
    closesocket(door_);
    door_ = INVALID_SOCKET;
  }

  void Send(const std::string& bytes) {
    send(caller_, bytes.data(), static_cast<int>(bytes.size()), 0);
  }
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (received_.find(text, matched_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      fd_set set;
      FD_ZERO(&set);
      FD_SET(caller_, &set);
      timeval step{0, 100000};
      if (select(0, &set, nullptr, nullptr, &step) <= 0) continue;
      char buf[4096];
      const int n = recv(caller_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      received_.append(buf, static_cast<size_t>(n));
    }
    matched_ = received_.find(text, matched_) + text.size();
    return true;
  }
  const std::string& received() const { return received_; }

 private:
  SOCKET door_ = INVALID_SOCKET;
  bool inheritable_ = false;
  SOCKET caller_ = INVALID_SOCKET;
  std::string received_;
  size_t matched_ = 0;
};

TEST(Door32SocketTest, TheDoorTalksTelnetOnTheInheritedSocket) {
  TempDir dir;
  LoopbackCall call;
  ASSERT_TRUE(call.Connected());
  ASSERT_TRUE(call.Inheritable()) << GetLastError();
  testing::WriteFile(dir / "DOOR32.SYS", fixtures::Lines(fixtures::Door32("2", call.DoorHandle())));
  // The handle reaches a child at all (the platform layer's own test program says what
  // it finds there).
  const std::string probe = std::string(VELDC_TEST_DIR) + "/veldc_platform_probe.exe";
  ASSERT_EQ(testing::RunProcess({probe, "kind", call.DoorHandle()}, "").exitStatus, 2)
      << "the socket was not inherited";
  testing::ProcessOptions options;
  options.workingDirectory = dir.str();
  options.timeout = 60s;
  testing::ProcessResult result;
  std::thread door([&] {
    result = testing::RunProcess({Door(), "-S" + dir.str(), "-L" + (dir / "L.LOG")}, "", options);
  });
  const bool prompted = call.WaitFor("Cmd> ");
  if (prompted) {
    // DO BINARY and WILL NAWS get their answers; a window-size report is swallowed.
    call.Send("\xff\xfd\x00\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0U"s);
    EXPECT_TRUE(call.WaitFor("Any> "));
    call.Send(
        std::string("a\xff\xff"
                    "b\r\0",
                    6));  // 0xFF data, and Enter as CR NUL
    EXPECT_TRUE(
        call.WaitFor("[a\xff\xff"
                     "b]"));
    call.Send("Q");
  }
  door.join();
  ASSERT_TRUE(prompted) << result.output << result.errors << testing::ReadFile(dir / "L.LOG");
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_NE(call.received().find("\xff\xfb\x00"s), std::string::npos);  // WILL BINARY
  EXPECT_NE(call.received().find("\xff\xfe\x1f"s), std::string::npos);  // DONT NAWS
  EXPECT_EQ(result.output, "");  // nothing went to standard output
}

}  // namespace
}  // namespace veldc::kit
