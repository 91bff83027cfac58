// An open file as its owner holds it: a move hands the open file on, and a
// file closed once is closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "support/scratch_dir.h"

namespace {

TEST(File, AMoveHandsTheOpenFileOnAndACloseEndsIt) {
  ScratchDir dir;
  auto created = platform::File::create_new(dir / "out.bin");
  ASSERT_TRUE(created.ok());
  const std::uint8_t bytes[] = {1, 2, 3};

  platform::File first = std::move(created).value();
  ASSERT_TRUE(first.write(std::span(bytes, 1)).ok());
  platform::File second = std::move(first);
  ASSERT_TRUE(second.write(std::span(bytes + 1, 1)).ok());
  auto other = platform::File::create_new(dir / "other.bin");
  ASSERT_TRUE(other.ok());
  *other = std::move(second);  // closes other.bin's file, takes out.bin's
  ASSERT_TRUE(other->write(std::span(bytes + 2, 1)).ok());

  EXPECT_TRUE(other->close().ok());
  EXPECT_FALSE(other->close().ok()) << "a second close of the same file";
  EXPECT_FALSE(other->write(std::span(bytes, 1)).ok()) << "a write after the close";
  EXPECT_EQ(read_file(dir.path() / "out.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(read_file(dir.path() / "other.bin"), std::vector<std::uint8_t>{});
}

}  // namespace
