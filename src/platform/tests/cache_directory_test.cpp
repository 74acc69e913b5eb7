#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "test_support.h"

namespace veldc::platform {
namespace {

using veldc::testing::TempDir;

#ifndef _WIN32
// The environment as it was, put back at the end.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name), value_(GetEnv(name)) {}
  ~SavedVariable() {
    if (value_) {
      SetEnv(name_, *value_);
    } else {
      UnsetEnv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

TEST(CacheDirectoryTest, LiesUnderTheNamedCacheOrHomeAndIsMadeOnlyWhenAskedFor) {
  SavedVariable xdg("XDG_CACHE_HOME");
  SavedVariable home("HOME");
  TempDir dir;
  SetEnv("XDG_CACHE_HOME", dir.str());
  EXPECT_EQ(CacheDirectory(false), dir.str() + "/veldchit/");
  EXPECT_FALSE(std::filesystem::exists(dir / "veldchit"));
  EXPECT_EQ(CacheDirectory(true), dir.str() + "/veldchit/");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "veldchit"));

  // A relative cache names no place: the one under the home is used.
  SetEnv("XDG_CACHE_HOME", "relative");
  SetEnv("HOME", dir.str() + "/home");
  std::filesystem::create_directory(dir / "home");
  EXPECT_EQ(CacheDirectory(true), dir.str() + "/home/.cache/veldchit/");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "home/.cache/veldchit"));

  // Without either there is none, and a cache that cannot be made is none.
  UnsetEnv("XDG_CACHE_HOME");
  UnsetEnv("HOME");
  EXPECT_EQ(CacheDirectory(true), "");
  veldc::testing::WriteFile(dir / "file", "");
  SetEnv("XDG_CACHE_HOME", dir.str() + "/file");
  EXPECT_EQ(CacheDirectory(true), "");
}
#endif

}  // namespace
}  // namespace veldc::platform
