/*
 * Exercises a file wrapper that gathers written bytes in a buffer before they reach the disk. One
 * test follows a few bytes through Write and Close to the file and back; another runs random
 * operations on the wrapper and on a plain string and compares the two. Close has to come before a
 * look at the file itself, because it writes out what is still buffered.
 */
#include "poster/buffered_file.h"

#include <gtest/gtest.h>

#include <random>

#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

TEST(BufferedFileTest, ConstructionNeedsABuffer) {
  EXPECT_EQ(BufferedFile::Make(0), nullptr);
  EXPECT_NE(BufferedFile::Make(4000), nullptr);
}

TEST(BufferedFileTest, OpenCreatesOrKeepsAndCloseWritesTheBuffer) {
  TempDir dir;
  auto f = BufferedFile::Make(16);
  ASSERT_TRUE(f->Open(dir / "new.msg", 0x42));
  ASSERT_TRUE(f->Write("hello", 5));
  EXPECT_EQ(f->Size(), 0u);  // still in the buffer
  ASSERT_TRUE(f->Close());
  EXPECT_EQ(testing::ReadFile(dir / "new.msg"), "hello");

  ASSERT_TRUE(f->Open(dir / "NEW.MSG", 0x42));  // existing, any case: kept
  EXPECT_EQ(f->Size(), 5u);
  char buf[8] = {};
  size_t got = 0;
  // Asking for 8 bytes where 5 are left is no failure; got tells how many came.
  ASSERT_TRUE(f->Read(buf, 8, &got));
  EXPECT_EQ(std::string(buf, got), "hello");
  ASSERT_TRUE(f->Close());
  EXPECT_FALSE(f->Seek(0));  // not open
  EXPECT_FALSE(f->Write("x", 1));
}

// Random writes, seeks and reads through a small buffer agree with a plain model
// of the file, and the file holds the model's bytes in the end.
TEST(BufferedFileTest, AgreesWithAModelUnderRandomAccess) {
  // Writes reach 19 bytes and reads 31, so sizes 1 and 7 are often exceeded by a single call,
  // while 4000 is larger than the initial 300-byte file.
  for (size_t bufferSize : {1u, 7u, 64u, 4000u}) {
    TempDir dir;
    const std::string name = dir / "data.bin";
    std::string initial;
    for (int i = 0; i < 300; ++i) initial += static_cast<char>('a' + i % 26);
    testing::WriteFile(name, initial);
    std::string model = initial;

    auto f = BufferedFile::Make(bufferSize);
    ASSERT_TRUE(f->Open(name, 0x42));
    // A fixed seed per size repeats the same steps in each run, so a reported step number can be
    // reproduced.
    std::mt19937 rng(static_cast<unsigned>(bufferSize));
    uint32_t pos = 0;
    for (int step = 0; step < 2000; ++step) {
      int op = static_cast<int>(rng() % 3);
      if (op == 0) {
        // The + 1 allows the end itself but nothing beyond it, so writes leave no gap and
        // model.size() - pos cannot wrap below zero.
        pos = static_cast<uint32_t>(rng() % (model.size() + 1));
        ASSERT_TRUE(f->Seek(pos));
      } else if (op == 1) {
        std::string data(rng() % 20, '\0');
        for (char& c : data) c = static_cast<char>('A' + rng() % 26);
        ASSERT_TRUE(f->Write(data.data(), data.size()));
        // A write may run over the end: ten bytes at 295 of 300 make the model 305 long.
        if (model.size() < pos + data.size()) model.resize(pos + data.size());
        model.replace(pos, data.size(), data);
        pos += static_cast<uint32_t>(data.size());
      } else {
        char buf[32];
        size_t want = rng() % sizeof buf, got = 0;
        ASSERT_TRUE(f->Read(buf, want, &got));
        size_t expected = std::min(want, model.size() - pos);
        ASSERT_EQ(got, expected) << "step " << step;
        ASSERT_EQ(std::string(buf, got), model.substr(pos, got)) << "step " << step;
        pos += static_cast<uint32_t>(got);
      }
      ASSERT_EQ(f->Position(), pos);
    }
    ASSERT_TRUE(f->Close());
    EXPECT_EQ(testing::ReadFile(name), model) << "buffer " << bufferSize;
  }
}

}  // namespace
}  // namespace veldc::poster
