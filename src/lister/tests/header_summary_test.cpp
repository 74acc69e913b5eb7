// The header summary a list takes in one call, from every driver: the same fields and
// flags its getters give, whatever flags the message carries.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "lister_bases.h"

namespace veldc::lister {
namespace {

using namespace testbases;

// Runs once per entry of kKinds, so a driver added to that table is covered without a new test
// here.
class HeaderSummaryTest : public ::testing::TestWithParam<Kind> {};

TEST_P(HeaderSummaryTest, GivesWhatTheGettersGive) {
  const Kind& kind = GetParam();
  testing::TempDir dir;
  const std::string areaText = kind.areaText(dir.str());
  ASSERT_TRUE(kind.prepare(dir.str(), areaText));
  using Area = poster::MessageArea;
  // Lambdas without captures convert to plain function pointers, so a flag can be picked by its
  // index.
  void (*const setters[])(Area&, bool) = {
      [](Area& a, bool on) { a.SetPrivate(on); },
      [](Area& a, bool on) { a.SetCrash(on); },
      [](Area& a, bool on) { a.SetKillSent(on); },
      [](Area& a, bool on) { a.SetSent(on); },
      [](Area& a, bool on) { a.SetFileAttach(on); },
      [](Area& a, bool on) { a.SetReceiptRequest(on); },
      [](Area& a, bool on) { a.SetAuditRequest(on); },
      [](Area& a, bool on) { a.SetIsReceipt(on); },
      [](Area& a, bool on) { a.SetFileRequest(on); },
      [](Area& a, bool on) { a.SetReceived(on); },
      [](Area& a, bool on) { a.SetLocal(on); },
      [](Area& a, bool on) { a.SetEcho(on); },
  };
  // With twelve setters the loop below saves 14 messages: 0 to 11 carry one flag each, 12 carries
  // all, 13 none.
  const size_t kinds = std::size(setters);
  // One message per flag alone, then all of them, then none.
  for (size_t i = 0; i < kinds + 2; ++i) {
    poster::AreaRef area;
    ASSERT_TRUE(poster::OpenArea(areaText, area));
    area->BeginMessage();
    area->WriteLine("Text");
    area->SetFrom("Alexandra Catherine Wilhelmina Ostrander");
    area->SetTo("Caller " + std::to_string(i));
    // Holds an ESC and exceeds the list's 20 subject columns: the summary must match the getter
    // before any cutting or replacing.
    area->SetSubject("Ctl\x1b[2J and a subject long enough to be cut in a list line");
    // The remainders keep month and hour to one digit after the "0": message 13 gets 05-15-95 and
    // 03:03:00.
    area->SetDate("0" + std::to_string(1 + i % 9) + "-15-95");
    area->SetTime("0" + std::to_string(i % 10) + ":0" + std::to_string(i % 10) + ":00");
    // Every setter is called, with false too, so no flag is left to a default.
    for (size_t j = 0; j < kinds; ++j) setters[j](*area, i == j || i == kinds);
    ASSERT_EQ(area->Save(), 0) << i;
    ASSERT_TRUE(poster::CloseArea(area));
  }

  poster::AreaRef area;
  ASSERT_TRUE(poster::CreateArea(areaText, area));
  area->SetReadOnly(true);
  ASSERT_EQ(area->Open(), 0);
  // One summary serves all messages, as in ListMessages, so a value left over from the previous
  // message shows as a mismatch.
  poster::HeaderSummary s;
  size_t listed = 0;
  uint16_t seen = 0;
  for (area->FindFrom(1); area->Found(); area->FindNext(), ++listed) {
    area->ReadHeader();
    area->Summarize(s);
    const std::string at = "message " + std::to_string(area->GetNumber());
    EXPECT_EQ(s.number, area->GetNumber()) << at;
    EXPECT_EQ(s.from, area->GetFrom()) << at;
    EXPECT_EQ(s.to, area->GetTo()) << at;
    EXPECT_EQ(s.subject, area->GetSubject()) << at;
    EXPECT_EQ(s.date, area->GetDate()) << at;
    EXPECT_EQ(s.time, area->GetTime()) << at;
    EXPECT_EQ(s.flags, area->FlagsFromGetters()) << at;
    seen = static_cast<uint16_t>(seen | s.flags);
  }
  area->Close();
  // The loop compares only what it finds; this count catches messages that went missing.
  EXPECT_EQ(listed, kinds + 2);
  // Every base keeps the private and the local flag, at least.
  EXPECT_EQ(seen & (poster::kFlagPrivate | poster::kFlagLocal),
            poster::kFlagPrivate | poster::kFlagLocal);
}

// The suffix names the base in the test's name; googletest accepts only unique names of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bases, HeaderSummaryTest, ::testing::ValuesIn(kKinds),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veldc::lister
