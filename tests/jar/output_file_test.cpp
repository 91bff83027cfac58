#include "jar/output_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "jar/scratch_dir.h"
#include "os_codes.h"
#include "posix_only.h"
#include "platform/fault_injection.h"
#include "platform/os_error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return out;
}

TEST(OutputFile, WritesTheWholeBufferUnderTheName) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const Bytes bytes = pattern(300000);
  jar::Result<Ok> written = jar::write_output_file(dir / "game-1.jar", bytes);
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(read_file(dir / "game-1.jar"), bytes);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
}

TEST(OutputFile, ReplacesAnExistingFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  write_file(dir / "game-1.jar", pattern(5000));
  const Bytes bytes = {'P', 'K', 5, 6};
  ASSERT_TRUE(jar::write_output_file(dir / "game-1.jar", bytes).ok());
  EXPECT_EQ(read_file(dir / "game-1.jar"), bytes);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
}

TEST(OutputFile, EmptyBufferGivesEmptyFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(jar::write_output_file(dir / "x.jar", {}).ok());
  EXPECT_TRUE(read_file(dir / "x.jar").empty());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"x.jar"});
}

struct FaultCase {
  platform::FaultPoint point;
  std::int32_t code;
};

// Whatever step fails, the good file stays as it was and no temporary file is
// left beside it.
TEST(OutputFile, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  const FaultCase cases[] = {
      {platform::FaultPoint::Create, os_codes::kNoSpace},
      {platform::FaultPoint::Create, os_codes::kExists},  // every name taken: bounded retries
      {platform::FaultPoint::Write, os_codes::kNoSpace},
      {platform::FaultPoint::Sync, os_codes::kIoError},
      {platform::FaultPoint::Rename, os_codes::kAccessDenied},
  };
  const Bytes old_bytes = pattern(1000);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(c.point) << ", code " << c.code);
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    write_file(dir / "game-2.jar", old_bytes);
    platform::inject_fault(c.point, 1, c.code);
    jar::Result<Ok> written = jar::write_output_file(dir / "game-2.jar", pattern(4000));
    platform::clear_faults();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), platform::os_error_text(c.code));
    EXPECT_EQ(read_file(dir / "game-2.jar"), old_bytes);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"game-2.jar"});
  }
}

TEST(OutputFile, MissingFolderFailsWithTheSystemsText) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  jar::Result<Ok> written = jar::write_output_file(dir / "no/such/game-1.jar", pattern(10));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), platform::os_error_text(os_codes::kNoSuchFolder));
  EXPECT_TRUE(dir.names().empty());
}

TEST(OutputFile, TargetThatIsAFolderIsLeftAlone) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::filesystem::create_directory(dir / "game-1.jar");
  jar::Result<Ok> written = jar::write_output_file(dir / "game-1.jar", pattern(10));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), platform::os_error_text(os_codes::kIsAFolder));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "game-1.jar"));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
}

// A disk that fills up in the middle of the buffer: the system takes part of
// it, then refuses. The file size limit makes a real partial write.
TEST(OutputFile, PartialWriteNeverReachesTheName) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a file size limit (setrlimit) that cuts a write short");
#else
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const Bytes old_bytes = pattern(100);
  write_file(dir / "game-1.jar", old_bytes);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  jar::Result<Ok> written = jar::write_output_file(dir / "game-1.jar", pattern(100000));
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), platform::os_error_text(EFBIG));
  EXPECT_EQ(read_file(dir / "game-1.jar"), old_bytes);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
#endif
}

TEST(OutputFile, PartialJarNamesAreOnlyOurTemporaryOnes) {
  struct Case {
    const char* name;
    bool partial;
  };
  const Case cases[] = {
      {"game-1.jar.partial-0a1b2c3d", true},
      {".jar.partial-ffffffff", true},
      {"my.game-12.jar.partial-00000000", true},
      {"game-1.jar.partial-0A1B2C3D", false},   // the writer uses lower case
      {"game-1.jar.partial-0a1b2c3", false},    // seven digits
      {"game-1.jar.partial-0a1b2c3d4", false},  // nine digits
      {"game-1.jar.partial-0a1b2c3g", false},
      {"game-1.txt.partial-0a1b2c3d", false},
      {"game-1.jar", false},
      {"game-1.jar.partial-", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(jar::is_partial_jar_name(c.name), c.partial) << c.name;
}

}  // namespace
