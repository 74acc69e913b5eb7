// The DOS shell of the Exit menu: the interpreter named by COMSPEC (else SHELL), run as
// a program of its own with no arguments, with PROMPT set for it and given back after.

#include <sys/stat.h>

#include <optional>

#include "setup/dos_shell.h"
#include "setup_fixture.h"

namespace veldc::setup::testing {
namespace {

using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

class SetupShell : public SetupRun {
 protected:
  void SetUp() override {
    SetupRun::SetUp();
    saved_ = Env("PROMPT");
    for (const char* v : {"COMSPEC", "SHELL"}) savedShell_.push_back(Env(v));
  }
  void TearDown() override {
    Restore("PROMPT", saved_);
    Restore("COMSPEC", savedShell_[0]);
    Restore("SHELL", savedShell_[1]);
    SetupRun::TearDown();
  }
  static std::optional<std::string> Env(const char* name) {
    const char* v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  // A shell that writes down its arguments and the prompt it was given. The name has a
  // space and a semicolon in it: it must be run as a name, never read by a shell.
  std::string FakeShell() {
    const std::string path = dir / "my shell;true";
    WriteFile(path, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$PROMPT\" > '" + dir.str() + "/seen'\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  Keys ShellThenLeave() { return Keys()(kEsc)(kEnter)(KeyEvent{false, 'x'})(kDown)(kEnter); }

  std::optional<std::string> saved_;
  std::vector<std::optional<std::string>> savedShell_;
};

TEST_F(SetupShell, PromptIsSetForTheShellAndGivenBack) {
  setenv("COMSPEC", FakeShell().c_str(), 1);
  struct Case {
    std::optional<std::string> before;
    std::string seen;
  } cases[] = {
      {std::string("$P$G"), "0|[Type EXIT to return to VDKSetup]\r\n$P$G"},
      {std::nullopt, "0|[Type EXIT to return to VDKSetup]\r\n"},
  };
  for (const Case& c : cases) {
    Restore("PROMPT", c.before);
    std::filesystem::remove(dir / "seen");
    Run(ShellThenLeave());
    EXPECT_EQ(ReadFile(dir / "seen"), c.seen);
    EXPECT_EQ(Env("PROMPT"), c.before);
    EXPECT_EQ(backend->suspends(), 1);
    EXPECT_EQ(backend->resumes(), 1);
    // Back in the Exit menu over the title screen, the rule under it drawn again.
    const auto& f = backend->frames()[2];
    EXPECT_EQ(f.Text(59, 3, 13), "Dos Shell    ");
    EXPECT_EQ(f.At(40, 23), (console::Cell{0xC4, console::Attribute(console::kBlue, 0)}));
    EXPECT_EQ(f.Text(25, 9, 30), " VELDCHIT; Configuration 1.20 ");
  }
}

TEST_F(SetupShell, TheInterpreterComesFromComspecThenShell) {
  struct Case {
    std::optional<std::string> comspec;
    std::optional<std::string> shell;
    std::string program;
  } cases[] = {
      {std::string("/bin/comspec"), std::string("/bin/bash"), "/bin/comspec"},
      {std::nullopt, std::string("/bin/bash"), "/bin/bash"},
      {std::string(""), std::string("/bin/bash"), "/bin/bash"},
      {std::nullopt, std::nullopt, "/bin/sh"},
  };
  for (const Case& c : cases) {
    Restore("COMSPEC", c.comspec);
    Restore("SHELL", c.shell);
    EXPECT_EQ(ShellProgram(), c.program);
  }
  // One that cannot be started: the screen comes back as after a shell.
  setenv("COMSPEC", (dir / "no such shell").c_str(), 1);
  Run(ShellThenLeave());
  EXPECT_EQ(backend->KeysLeft(), 0u);
  EXPECT_EQ(backend->frames()[2].Text(59, 3, 13), "Dos Shell    ");
}

}  // namespace
}  // namespace veldc::setup::testing
