#pragma once

// veldchit as a BBS runs it: the built program in a door directory of its own, with a
// drop file, talked to over its standard input and output.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door_files.h"
#include "drop_files.h"
#include "shared/access_option.h"
#include "shared/setup_record.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::door::testing {

using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

constexpr auto kPatience = std::chrono::seconds(30);

// The door's files in door/, named by the setup record through drive C:; each node's
// drop file in node<n>/, reached through drive D:.
class VeldchitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(BinPath("veldchit"))) << "veldchit is not built";
    std::filesystem::create_directories(Door(""));
    setup.SysopName = "Pieter Smit";
    setup.SwapDir = "";
    WriteSetup();
    shared::AccessOption full = Option("Level 50 for a year", 20);
    full.NewSecurity = 50;
    full.Months = 12;
    full.Group = 3;
    full.FlagSettings = {0x81, 0x00, 0x00, 0x80};
    full.NetmailAward = 100;
    WriteOptions(Door("ACCESS.DAT"), {full, Option("Gold", 1000)});
    WriteFile(Door("ACTIVE10.DAT"), StockLines({"1000001", "1000002", "1000003"}));
    WriteFile(Door("ACTIVE25.DAT"), StockLines({"2500001", "2500002"}));
  }

  void WriteSetup() { ASSERT_EQ(shared::WriteSetupFile(Door("VDCSETUP.CFG"), setup), 0); }

  std::string Door(const std::string& name) const { return dir / ("door/" + name); }
  std::string Node(int node) const { return dir / ("node" + std::to_string(node)); }

  // A caller on a node: DORINFO1.DEF and EXITINFO.BBS in its drop directory.
  void Call(int node, const Caller& caller) {
    std::filesystem::create_directories(Node(node));
    WriteDorinfo(Node(node) + "/DORINFO1.DEF", caller);
    WriteExitInfo(Node(node) + "/EXITINFO.BBS", caller);
  }

  std::vector<std::string> Args(int node) const {
    return {BinPath("veldchit"), "-DC:\\", "-SD:\\NODE" + std::to_string(node)};
  }

  // PATH names an empty directory: a poster installed on the machine is never found
  // by a test that runs without one (WithPoster-style options put the built one first).
  ProcessOptions Options() const {
    std::filesystem::create_directories(dir / "no-programs");
    ProcessOptions options;
    options.setEnv = {{"VELDC_DRIVE_C", dir / "door"},
                      {"VELDC_DRIVE_D", dir.str()},
                      {"LC_ALL", "C"},
                      {"PATH", dir / "no-programs"}};
    options.unsetEnv = {"VELDC"};
    options.workingDirectory = dir.str();
    return options;
  }

  std::string Log(int node = 1) const {
    return ReadFile(Door("VDC00" + std::to_string(node) + ".LOG"));
  }

  // Types an ID redemption: E, the IDs, ENTER on an empty slot, ENTER after the table.
  static void Redeem(Conversation& c, const std::vector<std::string>& ids) {
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("E");
    for (const std::string& id : ids) {
      ASSERT_TRUE(c.WaitFor("CHIT ID #", kPatience)) << c.output();
      c.Send(id + "\r");
    }
    if (ids.size() < 10) {
      ASSERT_TRUE(c.WaitFor("CHIT ID #", kPatience)) << c.output();
      c.Send("\r");
    }
    ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
    c.Send("\r");
  }

  static void Quit(Conversation& c) {
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("Q");
  }

  TempDir dir;
  shared::SetupRecord setup = shared::NewSetupRecord("C:");
};

}  // namespace veldc::door::testing
