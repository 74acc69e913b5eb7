// The terminal backend in a real terminal: a tmux session of its own runs the probe
// program, keys go in with send-keys, and capture-pane shows what the terminal shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "test_tools.h"

namespace veldc::ui::test {
namespace {

using veldc::testing::ProcessOptions;
using veldc::testing::ProcessResult;
using veldc::testing::ReadFile;
using veldc::testing::RunProcess;
using veldc::testing::TempDir;

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One cell of a captured pane: its character as UTF-8, and the colour it shows in.
struct ShownCell {
  std::string glyph;
  int fg = 7;  // 0-15, bright ones from 8 on however the terminal got them
  int bg = 0;
};

// Reads capture-pane -e output (text with SGR sequences) into rows of cells.
std::vector<std::vector<ShownCell>> ParseCapture(const std::string& text) {
  std::vector<std::vector<ShownCell>> rows(1);
  int fg = 7;
  int bg = 0;
  bool bold = false;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      while (end < text.size() && text[end] != 'm') ++end;
      std::vector<int> params(1, 0);
      for (size_t k = i + 2; k < end; ++k) {
        if (text[k] == ';') {
          params.push_back(0);
        } else {
          params.back() = params.back() * 10 + (text[k] - '0');
        }
      }
      for (size_t k = 0; k < params.size(); ++k) {
        const int p = params[k];
        if (p == 0) {
          fg = 7;
          bg = 0;
          bold = false;
        } else if (p == 1) {
          bold = true;
        } else if (p == 22) {
          bold = false;
        } else if (p >= 30 && p <= 37) {
          fg = p - 30;
        } else if (p == 39) {
          fg = 7;
        } else if (p >= 40 && p <= 47) {
          bg = p - 40;
        } else if (p == 49) {
          bg = 0;
        } else if (p >= 90 && p <= 97) {
          fg = p - 90 + 8;
        } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          (p == 38 ? fg : bg) = params[k + 2];
          k += 2;
        }
      }
      i = end + 1;
    } else {
      size_t length = 1;
      if (c >= 0xF0) {
        length = 4;
      } else if (c >= 0xE0) {
        length = 3;
      } else if (c >= 0xC0) {
        length = 2;
      }
      const int shownFg = (bold && fg < 8) ? fg + 8 : fg;
      rows.back().push_back({text.substr(i, length), shownFg, bg});
      i += length;
    }
  }
  return rows;
}

// Terminal colour numbers of the colours looked at.
constexpr int kTermDarkGrey = 8;
constexpr int kTermLightCyan = 14;
constexpr int kTermYellow = 11;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELDC_NEED_TOOL("tmux");
    tmux_ = veldc::testing::FindTool("tmux");
    probe_ = std::string(VELDC_TEST_DIR) + "/veldc_terminal_probe";
    ASSERT_TRUE(std::filesystem::exists(probe_)) << probe_;
    options_.setEnv["LC_ALL"] = "C.UTF-8";
    options_.timeout = std::chrono::milliseconds(20000);
  }
  void TearDown() override {
    if (started_) Tmux({"kill-server"});
  }

  ProcessResult Tmux(std::vector<std::string> args) {
    std::vector<std::string> argv = {tmux_, "-u",
                                     "-f",  "/dev/null",
                                     "-S",  dir_ / ("tmux" + std::to_string(sessions_) + ".sock")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, "", options_);
  }

  // Runs the probe in a pane of the given size under the given terminal type, with the
  // terminal's modes written down before and after it.
  void Start(int columns, int rows, const std::string& term, const std::string& env = "") {
    const std::string d = dir_.str();
    const std::string command =
        "cd '" + d + "' && stty -g > before; env TERM=" + term + " " + env + " '" + probe_ + "' '" +
        d + "/log'; echo $? > rc; stty -g > after.tmp && mv after.tmp after; " + "exec sleep 600";
    ++sessions_;
    const ProcessResult r = Tmux({"new-session", "-d", "-x", std::to_string(columns), "-y",
                                  std::to_string(rows), "-s", "probe", command});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    started_ = true;
    // Drawn whole: the last row, full of the background pattern, is the last to come.
    auto glyphs = [](const std::string& row) {
      size_t count = 0;
      for (char c : row) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      return count;
    };
    ASSERT_TRUE(WaitFor([&] {
      const std::string shown = Capture(false);
      const std::vector<std::string> lines = Lines(shown);
      return (lines.size() >= 25 && glyphs(lines[24]) == 80) ||
             shown.find("Ctrl+C to leave") != std::string::npos;
    })) << Capture(false);
  }

  std::string Capture(bool colours) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "probe"};
    if (colours) args.push_back("-e");
    return Tmux(args).output;
  }

  void Send(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "probe"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(Tmux(args).exitStatus, 0);
  }

  std::vector<std::string> LoggedKeys() {
    std::vector<std::string> keys;
    for (const std::string& line : Lines(ReadFile(dir_ / "log"))) {
      if (line.rfind("pid ", 0) != 0) keys.push_back(line);
    }
    return keys;
  }

  int Pid() {
    const std::string log = ReadFile(dir_ / "log");
    return log.rfind("pid ", 0) == 0 ? std::stoi(log.substr(4)) : -1;
  }

  // The probe's exit status once it has ended, -1 when it does not end in time.
  int WaitForEnd() {
    if (!WaitFor([&] { return veldc::testing::Exists(dir_ / "after"); })) return -1;
    return std::stoi(ReadFile(dir_ / "rc"));
  }

  void ExpectModesRestored() {
    const std::string before = ReadFile(dir_ / "before");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(ReadFile(dir_ / "after"), before);
  }

  std::string tmux_;
  std::string probe_;
  TempDir dir_;
  ProcessOptions options_;
  bool started_ = false;
  int sessions_ = 0;  // each session has a server of its own
};

struct KeyCase {
  std::vector<std::string> sent;  // send-keys arguments
  std::string logged;             // what the probe read
  int pauseMs;                    // before the next key, beyond the Esc wait where needed
};

const KeyCase kKeyCases[] = {
    {{"F10"}, "ext 68", 0},
    {{"Home"}, "ext 71", 0},
    {{"C-Left"}, "ext 115", 0},
    {{"C-Right"}, "ext 116", 0},
    {{"End"}, "ext 79", 0},
    {{"Up"}, "ext 72", 0},
    {{"Down"}, "ext 80", 0},
    {{"Left"}, "ext 75", 0},
    {{"Right"}, "ext 77", 0},
    {{"IC"}, "ext 82", 0},
    {{"DC"}, "ext 83", 0},
    {{"C-Home"}, "ext 119", 0},
    {{"C-End"}, "ext 117", 0},
    {{"H"}, "char 72", 0},           // a letter that shares a scan code
                                     // stays a letter
    {{"Escape"}, "char 27", 700},    // alone: counts once its wait is over
    {{"Escape", "0"}, "ext 68", 0},  // the alternatives
    {{"M-0"}, "ext 68", 0},
    {{"M-b"}, "ext 115", 0},
    {{"M-f"}, "ext 116", 0},
    {{"M-<"}, "ext 119", 0},
    {{"M->"}, "ext 117", 0},
    {{"BSpace"}, "char 8", 0},
    {{"Enter"}, "char 13", 0},
};

class TerminalKeysTest : public TerminalTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalKeysTest, DrawsTheFramedWindowWithItsShadowAndReadsEveryKeyAndItsAlternative) {
  Start(80, 25, GetParam());

  // The picture: double-line box with its title, the shadow over the shaded background.
  const auto rows = ParseCapture(Capture(true));
  ASSERT_GE(rows.size(), 25u);
  ASSERT_GE(rows[4].size(), 80u);
  // Trailing blanks may be left out of a captured row.
  auto at = [&](int x, int y) {
    const auto row = static_cast<size_t>(y - 1);
    const auto column = static_cast<size_t>(x - 1);
    return row < rows.size() && column < rows[row].size() ? rows[row][column] : ShownCell{" "};
  };
  EXPECT_EQ(at(10, 5).glyph, "\u2554");
  EXPECT_EQ(at(11, 5).glyph, "\u2550");
  EXPECT_EQ(at(50, 5).glyph, "\u2557");
  EXPECT_EQ(at(10, 8).glyph, "\u2551");
  EXPECT_EQ(at(50, 8).glyph, "\u2551");
  EXPECT_EQ(at(10, 12).glyph, "\u255A");
  EXPECT_EQ(at(50, 12).glyph, "\u255D");
  std::string title;
  for (int x = 41; x <= 49; ++x) title += at(x, 5).glyph;
  EXPECT_EQ(title, "\u2561 Probe \u255E");
  EXPECT_EQ(at(10, 5).fg, kTermLightCyan);
  EXPECT_EQ(at(43, 5).fg, kTermYellow);
  for (int y = 6; y <= 13; ++y) {
    EXPECT_EQ(at(51, y).glyph, "\u2593") << "row " << y;
    EXPECT_EQ(at(51, y).fg, kTermDarkGrey) << "row " << y;
  }
  for (int x = 12; x <= 50; ++x) {
    EXPECT_EQ(at(x, 13).glyph, "\u2593") << "column " << x;
    EXPECT_EQ(at(x, 13).fg, kTermDarkGrey) << "column " << x;
  }
  std::string help;
  for (int x = 1; x <= 80; ++x) help += at(x, 24).glyph;
  EXPECT_EQ(help.find("Alt-0 = F10"), 2u) << help;  // column 3: centred, naming the alternatives
  EXPECT_EQ(at(1, 24).bg, 7);
  EXPECT_EQ(at(11, 13).glyph, "\u2592");  // the shadow starts two columns in
  EXPECT_EQ(at(52, 8).glyph, "\u2592");

  std::vector<std::string> expected;
  for (const KeyCase& c : kKeyCases) {
    Send(c.sent);
    expected.push_back(c.logged);
    ASSERT_TRUE(WaitFor([&] { return LoggedKeys().size() >= expected.size(); }))
        << "no key read for " << c.sent[0];
    if (c.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
  }
  EXPECT_EQ(LoggedKeys(), expected);

  Send({"Q"});
  EXPECT_EQ(WaitForEnd(), 0);
  ExpectModesRestored();
  EXPECT_EQ(Capture(false).find("\u2554"), std::string::npos) << "the picture stayed";
}

// A terminal of sixteen colours and one of eight, where bright colours come as bold.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest, ::testing::Values("tmux-256color", "screen"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST_F(TerminalTest, AfterASignalTheTerminalGetsItsModesAndScreenBack) {
  // A termination request ends the input, so the program leaves its own way; a signal
  // the program does not catch still finds the terminal put back before it ends it.
  const struct {
    const char* signal;
    int exitStatus;
  } cases[] = {{"TERM", 3}, {"HUP", 3}, {"INT", 3}, {"QUIT", 128 + 3}, {"ABRT", 128 + 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    if (started_) Tmux({"kill-server"});
    std::filesystem::remove(dir_ / "after");
    std::filesystem::remove(dir_ / "log");
    Start(80, 25, "tmux-256color");
    const int pid = Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(
        RunProcess({"/bin/kill", std::string("-") + c.signal, std::to_string(pid)}, "").exitStatus,
        0);
    EXPECT_EQ(WaitForEnd(), c.exitStatus);
    ExpectModesRestored();
    EXPECT_EQ(Capture(false).find("\u2554"), std::string::npos) << "the picture stayed";
  }
}

TEST_F(TerminalTest, TheLocaleAndVeldcCharsetChooseUnicodeOrLineGraphics) {
  const struct {
    const char* env;
    bool unicode;
  } cases[] = {
      {"LC_ALL=C.UTF-8", true},
      {"LC_ALL=C", true},  // no locale chosen: a UTF-8 terminal, as for the door
      {"LC_ALL=C VELDC_CHARSET=utf-8", true},
      {"LC_ALL=C VELDC_CHARSET=CP437", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    if (started_) Tmux({"kill-server"});
    std::filesystem::remove(dir_ / "after");
    Start(80, 25, "tmux-256color", c.env);
    const std::string shown = Capture(false);
    EXPECT_NE(shown.find(c.unicode ? "Unicode" : "ASCII"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\u2554\u2550\u2550") != std::string::npos, c.unicode) << shown;
    Send({"Q"});
    EXPECT_EQ(WaitForEnd(), 0);
    ExpectModesRestored();
  }
}

TEST_F(TerminalTest, AShellGetsTheTerminalInItsOwnModesAndThePictureComesBack) {
  Start(80, 25, "tmux-256color");
  Send({"S"});
  ASSERT_TRUE(WaitFor([&] { return LoggedKeys().size() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return !ReadFile(dir_ / "shell-modes").empty(); }));
  EXPECT_EQ(ReadFile(dir_ / "shell-modes"), ReadFile(dir_ / "before"));
  // Back in the program: raw again, and the whole picture drawn anew.
  Send({"Home"});
  ASSERT_TRUE(WaitFor([&] { return LoggedKeys().size() == 2; }));
  EXPECT_EQ(LoggedKeys()[1], "ext 71");
  EXPECT_NE(Capture(false).find("\u2561 Probe \u255E"), std::string::npos) << Capture(false);
  Send({"Q"});
  EXPECT_EQ(WaitForEnd(), 0);
  ExpectModesRestored();
}

TEST_F(TerminalTest, ATooSmallScreenGetsAMessageAndCtrlCLeaves) {
  Start(70, 20, "tmux-256color");
  const std::string shown = Capture(false);
  EXPECT_NE(shown.find("too small"), std::string::npos) << shown;
  EXPECT_NE(shown.find("80 x 24"), std::string::npos) << shown;
  EXPECT_NE(shown.find("70 x 20"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\u2554"), std::string::npos) << "a broken picture";
  Send({"F10"});  // keys do nothing while the screen cannot be seen
  Send({"C-c"});
  EXPECT_EQ(WaitForEnd(), 3);
  EXPECT_TRUE(LoggedKeys() == std::vector<std::string>{"ended"}) << ReadFile(dir_ / "log");
  ExpectModesRestored();
}

TEST_F(TerminalTest, GrowingTheScreenBringsThePictureBack) {
  Start(70, 20, "tmux-256color");
  ASSERT_EQ(Tmux({"resize-window", "-t", "probe", "-x", "80", "-y", "25"}).exitStatus, 0);
  EXPECT_TRUE(WaitFor([&] { return Capture(false).find("\u2554") != std::string::npos; }))
      << Capture(false);
  Send({"Home"});
  ASSERT_TRUE(WaitFor([&] { return !LoggedKeys().empty(); }));
  EXPECT_EQ(LoggedKeys()[0], "ext 71");
  Send({"Q"});
  EXPECT_EQ(WaitForEnd(), 0);
  ExpectModesRestored();
}

TEST(TerminalOpenTest, WithoutATerminalTheProgramSaysSoAndLeavesTheScreenAlone) {
  TempDir dir;
  const ProcessResult r =
      RunProcess({std::string(VELDC_TEST_DIR) + "/veldc_terminal_probe", dir / "log"}, "Q");
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.errors.find("standard input and output must be a terminal"), std::string::npos)
      << r.errors;
  EXPECT_EQ(r.output, "");
}

}  // namespace
}  // namespace veldc::ui::test
