/*
 * Checks which arguments InfoText answers and the exact text it gives.
 */
#include "shared/program_info.h"

#include <gtest/gtest.h>

namespace veldc::shared {
namespace {

const ProgramInfo kInfo = {"vdcx", "does x", "Usage: vdcx\n"};

TEST(ProgramInfoTest, AnswersOnlyTheExactWords) {
  // "-LOCAL" is passed over and "--version" wins as the first match; near misses such as "--HELP"
  // or "-?x" get no answer.
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> text;
  } cases[] = {
      {{"--help"}, "vdcx - does x\n\nUsage: vdcx\n"},
      {{"-?"}, "vdcx - does x\n\nUsage: vdcx\n"},
      {{"--version"}, "vdcx (VELDCHIT) " + std::string(SuiteVersion()) + "\n"},
      {{"-LOCAL", "--version", "--help"}, "vdcx (VELDCHIT) " + std::string(SuiteVersion()) + "\n"},
      {{}, std::nullopt},
      {{"--HELP", "-h", "/?", "-?x", "-S--help"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(InfoText(c.args, kInfo), c.text);
  // The cases above take the version from SuiteVersion itself, so its value is pinned here.
  EXPECT_EQ(SuiteVersion(), "1.20");
}

}  // namespace
}  // namespace veldc::shared
