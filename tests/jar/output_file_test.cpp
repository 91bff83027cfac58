#include "copies/output_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <filesystem>
#include <string>
#include <vector>

#include "copies/os_failure.h"
#include "os_codes.h"
#include "platform/exit_guard.h"
#include "platform/fault_seam.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "posix_only.h"
#include "support/injected_faults.h"
#ifndef _WIN32
#include "support/child_process.h"
#endif
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The output file at a path, written as a batch writes it: through its open
// folder, which failing to open is the call's error, staged, then named.
jar::Result<Ok> write_output_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  auto folder = platform::Folder::open(std::filesystem::path(path).parent_path().string());
  if (!folder) return jar::os_failure(folder.error());
  jar::Result<jar::StagedFile> staged = jar::StagedFile::write(*folder, bytes);
  if (!staged) return staged.error();
  return staged->name(platform::file_name_of(path));
}

TEST(OutputFile, WritesTheWholeBufferUnderTheName) {
  ScratchDir dir;
  const Bytes bytes = noise(300000, 3);
  jar::Result<Ok> written = write_output_file(dir / "game-1.jar", bytes);
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(read_file(dir / "game-1.jar"), bytes);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
}

TEST(OutputFile, ReplacesAnExistingFile) {
  ScratchDir dir;
  write_file(dir / "game-1.jar", noise(5000, 3));
  const Bytes bytes = {'P', 'K', 5, 6};
  ASSERT_TRUE(write_output_file(dir / "game-1.jar", bytes).ok());
  EXPECT_EQ(read_file(dir / "game-1.jar"), bytes);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
}

TEST(OutputFile, EmptyBufferGivesEmptyFile) {
  ScratchDir dir;
  ASSERT_TRUE(write_output_file(dir / "x.jar", {}).ok());
  EXPECT_TRUE(read_file(dir / "x.jar").empty());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"x.jar"});
}

// The two ways a copy is written: as a file without a name that gets one when
// complete, and, where the file system cannot make such a file, under a
// temporary name. The fault switch stands in for such a file system.
enum class Way { Unnamed, Named };

const char* name_of(Way way) { return way == Way::Unnamed ? "unnamed" : "named"; }

// Takes the named way until the end of the scope when asked to.
class WayTaken {
 public:
  explicit WayTaken(Way way) {
    if (way == Way::Named) injected_faults::inject_fault(platform::FaultPoint::CreateUnnamed, 1, os_codes::kUnsupported);
  }
  ~WayTaken() { injected_faults::clear_faults(); }
  WayTaken(const WayTaken&) = delete;
  WayTaken& operator=(const WayTaken&) = delete;
};

// The ways this system has; Windows makes no file without a name.
std::vector<Way> ways() {
  ScratchDir probe;
  auto folder = platform::Folder::open(probe.path().string());
  auto unnamed = folder ? folder->create_unnamed() : Result<platform::File, platform::OsError>(folder.error());
  if (!unnamed && platform::is_unsupported(unnamed.error())) return {Way::Named};
  return {Way::Unnamed, Way::Named};
}

struct FaultCase {
  platform::FaultPoint point;
  std::int32_t code;
  bool unnamed_only;  // the named way makes no such call
};

// Whatever step fails, the good file stays as it was and no temporary file is
// left beside it.
TEST(OutputFile, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  const FaultCase cases[] = {
      {platform::FaultPoint::Create, os_codes::kNoSpace, false},
      {platform::FaultPoint::Create, os_codes::kExists, false},  // named: every name taken, bounded retries
      {platform::FaultPoint::Write, os_codes::kNoSpace, false},
      {platform::FaultPoint::Sync, os_codes::kIoError, false},
      {platform::FaultPoint::Link, os_codes::kReadOnly, true},
      {platform::FaultPoint::Link, os_codes::kExists, true},  // every name taken: bounded retries
      {platform::FaultPoint::Rename, os_codes::kAccessDenied, false},
  };
  const Bytes old_bytes = noise(1000, 3);
  for (Way way : ways()) {
    for (const FaultCase& c : cases) {
      if (c.unnamed_only && way == Way::Named) continue;
      SCOPED_TRACE(testing::Message() << name_of(way) << ": fault " << static_cast<int>(c.point)
                                      << ", code " << c.code);
      ScratchDir dir;
      write_file(dir / "game-2.jar", old_bytes);
      jar::Result<Ok> written = Ok{};
      {
        WayTaken taken(way);
        injected_faults::inject_fault(c.point, 1, c.code);
        written = write_output_file(dir / "game-2.jar", noise(4000, 3));
      }
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error().text(), platform::os_error_text(c.code));
      EXPECT_EQ(read_file(dir / "game-2.jar"), old_bytes);
      EXPECT_EQ(dir.names(), std::vector<std::string>{"game-2.jar"});
    }
  }
}

// A name as long as the folder's file system allows is written, either way,
// over an existing file too; one byte more fails with the system's text and
// leaves nothing.
TEST(OutputFile, LongestLegalNameIsWritten) {
  ScratchDir dir;
  const long longest = longest_name_in(dir.path());
  ASSERT_GT(longest, 4);
  const std::string name = std::string(static_cast<std::size_t>(longest) - 4, 'n') + ".jar";
  const Bytes bytes = noise(20000, 3);
  for (Way way : ways()) {
    SCOPED_TRACE(name_of(way));
    for (bool existing : {false, true}) {
      if (existing) write_file(dir / name, noise(10, 3));
      jar::Result<Ok> written = Ok{};
      {
        WayTaken taken(way);
        written = write_output_file(dir / name, bytes);
      }
      ASSERT_TRUE(written.ok()) << written.error().text();
      EXPECT_EQ(read_file(dir / name), bytes);
      EXPECT_EQ(dir.names(), std::vector<std::string>{name});
    }
    std::filesystem::remove(dir / name);
    jar::Result<Ok> too_long = Ok{};
    {
      WayTaken taken(way);
      too_long = write_output_file(dir / ("n" + name), bytes);
    }
    ASSERT_FALSE(too_long.ok());
#ifdef _WIN32
    // The code differs between Windows versions and wine.
    EXPECT_NE(too_long.error().text().find(" (os error "), std::string::npos) << too_long.error().text();
#else
    EXPECT_EQ(too_long.error().text(), platform::os_error_text(ENAMETOOLONG));
#endif
    EXPECT_TRUE(dir.names().empty());
  }
}

// A process that dies in the middle of a write (here by SIGXFSZ, at the file
// size limit) leaves no name that looks like a copy: none at all when the file
// has no name while it is written, a hidden temporary name otherwise.
TEST(OutputFile, ProcessKilledMidWriteLeavesNoCopyLikeName) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a file size limit (setrlimit) that kills the process mid-write");
#else
  for (Way way : ways()) {
    SCOPED_TRACE(name_of(way));
    ScratchDir dir;
    child_process::Child child([&] {
      rlimit no_core{0, 0};
      rlimit small{4096, 4096};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::signal(SIGXFSZ, SIG_DFL);
      ::setrlimit(RLIMIT_FSIZE, &small);
      WayTaken taken(way);
      (void)write_output_file(dir / "game-1.jar", noise(100000, 3));
    });
    ASSERT_TRUE(child.started());
    const child_process::Ending ending = child.wait();
    ASSERT_EQ(ending.signal, SIGXFSZ) << "exit status " << ending.exit_status;
    const std::vector<std::string> left = dir.names();
    if (way == Way::Unnamed) {
      EXPECT_TRUE(left.empty()) << left.front();
    }
    for (const std::string& name : left) {
      EXPECT_TRUE(name.starts_with(".")) << name;
      EXPECT_EQ(name.find(".jar"), std::string::npos) << name;
    }
  }
#endif
}

TEST(OutputFile, MissingFolderFailsWithTheSystemsText) {
  ScratchDir dir;
  jar::Result<Ok> written = write_output_file(dir / "no/such/game-1.jar", noise(10, 3));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), platform::os_error_text(os_codes::kNoSuchFolder));
  EXPECT_TRUE(dir.names().empty());
}

TEST(OutputFile, TargetThatIsAFolderIsLeftAlone) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "game-1.jar");
  jar::Result<Ok> written = write_output_file(dir / "game-1.jar", noise(10, 3));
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
  const Bytes old_bytes = noise(100, 3);
  write_file(dir / "game-1.jar", old_bytes);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  jar::Result<Ok> written = write_output_file(dir / "game-1.jar", noise(100000, 3));
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(sigaction(SIGXFSZ, &previous, nullptr), 0);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), platform::os_error_text(EFBIG));
  EXPECT_EQ(read_file(dir / "game-1.jar"), old_bytes);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
#endif
}

// A file in pieces, more than one gather write takes and some of them empty,
// comes out as the pieces joined, either way.
TEST(OutputFile, PiecesAreWrittenInOrder) {
  const Bytes bytes = noise(300000, 9);
  std::vector<std::span<const std::uint8_t>> pieces;
  for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
    const std::size_t size = std::min<std::size_t>(i % 5 == 0 ? 0 : i % 97, bytes.size() - at);
    pieces.emplace_back(bytes.data() + at, size);
    at += size;
  }
  ASSERT_GT(pieces.size(), 2048u);
  for (Way way : ways()) {
    SCOPED_TRACE(name_of(way));
    ScratchDir dir;
    const WayTaken taken(way);
    auto folder = platform::Folder::open(dir.path().string());
    ASSERT_TRUE(folder.ok());
    jar::Result<jar::StagedFile> staged = jar::StagedFile::write(*folder, pieces);
    ASSERT_TRUE(staged.ok()) << staged.error().text();
    ASSERT_TRUE(staged->name("game-1.jar").ok());
    EXPECT_EQ(read_file(dir / "game-1.jar"), bytes);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
  }
}

#ifndef _WIN32
// Ends the process between guards, as a stop that cannot wait does, at the
// chosen file operation; with `named` the folder makes no file without a name.
class ExitAt : public platform::FaultSeam {
 public:
  ExitAt(platform::FaultPoint point, bool named) : point_(point), named_(named) {}
  std::optional<std::int32_t> due(platform::FaultPoint point) override {
    if (named_ && point == platform::FaultPoint::CreateUnnamed) return os_codes::kUnsupported;
    if (point == point_) platform::exit_between_guards(7);
    return std::nullopt;
  }

 private:
  platform::FaultPoint point_;
  bool named_;
};
#endif

// The process ends while a copy is being written or named: the name keeps
// what it held and no temporary file is left, whichever way the copy goes.
TEST(OutputFile, AnEndBetweenGuardsLeavesNoTemporary) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a forked child that the test ends mid-write");
#else
  struct Case {
    const char* what;
    platform::FaultPoint point;
    bool named;
  };
  const Case cases[] = {
      {"named, while written", platform::FaultPoint::Write, true},
      {"named, while flushed", platform::FaultPoint::Sync, true},
      {"named, while renamed", platform::FaultPoint::Rename, true},
      {"unnamed, linked and not yet renamed", platform::FaultPoint::Rename, false},
  };
  const Bytes old_bytes = noise(100, 3);
  for (const Case& c : cases) {
    if (!c.named && ways().size() == 1) continue;
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir / "game-1.jar", old_bytes);
    child_process::Child child([&] {
      ExitAt seam(c.point, c.named);
      platform::install_fault_seam(&seam);
      (void)write_output_file(dir / "game-1.jar", noise(200000, 4));
    });
    const child_process::Ending ending = child.wait();
    EXPECT_EQ(ending.exit_status, 7);
    EXPECT_EQ(read_file(dir / "game-1.jar"), old_bytes);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"game-1.jar"});
  }
#endif
}

}  // namespace
