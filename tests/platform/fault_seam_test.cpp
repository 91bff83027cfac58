// The fault seam: the file operations run untouched until a test installs its
// faulty files; then each armed operation fails from its nth call on, with the
// armed code, until the faults are cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "os_codes.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/os_error.h"
#include "support/injected_faults.h"
#include "support/scratch_dir.h"

namespace {

// Any value but 0 serves to tell a written byte from zero fill; the tests compare file contents
// against it.
constexpr std::uint8_t kByte = 7;

// The OS error code of the call, 0 when it succeeded.
template <class T>
std::int32_t code_of(const Result<T, platform::OsError>& result) {
  // Success maps to 0, so one EXPECT_EQ can check for both success and a given failure. The error
  // is read only when the result holds one.
  return result ? 0 : result.error().code;
}

// The destructor runs on every way out of the scope, including the early return of a failed ASSERT
// or a GTEST_SKIP, so an armed fault does not carry over into the next test or loop pass.
struct FaultsCleared {
  ~FaultsCleared() { injected_faults::clear_faults(); }
};

TEST(FaultSeam, AnArmedOperationFailsFromItsNthCallUntilCleared) {
  FaultsCleared cleared;
  ScratchDir dir;
  auto file = platform::File::create_new(dir / "out.bin");
  ASSERT_TRUE(file.ok());
  // One byte per write makes the file's final size equal to the number of writes that got through.
  const std::span<const std::uint8_t> byte(&kByte, 1);

  // With n = 2 the first write passes and the second fails. The third must fail too, as the fault
  // stays armed after it first strikes.
  injected_faults::inject_fault(platform::FaultPoint::Write, 2, os_codes::kNoSpace);
  EXPECT_EQ(code_of(file->write(byte)), 0);
  EXPECT_EQ(code_of(file->write(byte)), os_codes::kNoSpace);
  EXPECT_EQ(code_of(file->write(byte)), os_codes::kNoSpace);
  EXPECT_EQ(code_of(file->sync()), 0) << "an operation that was not armed";

  injected_faults::clear_faults();
  EXPECT_EQ(code_of(file->write(byte)), 0);
  ASSERT_TRUE(file->close().ok());
  // Of the four writes, the first and the one after the clearing succeeded, so two bytes are
  // expected; a third would mean that a failed write still reached the file.
  EXPECT_EQ(read_file(dir.path() / "out.bin"), (std::vector<std::uint8_t>{kByte, kByte}));
}

// One row of the table: the label for the failure trace, the point to arm, and the call that must
// then fail.
struct PointCase {
  const char* call;
  platform::FaultPoint point;
  // Makes the call in the folder, which holds "source.bin"; gives its code.
  std::function<std::int32_t(const ScratchDir&, const platform::Folder&)> run;
};

TEST(FaultSeam, EachPointStandsBeforeItsCalls) {
  const PointCase cases[] = {
      {"File::open_read", platform::FaultPoint::OpenRead,
       [](const ScratchDir& dir, const platform::Folder&) {
         return code_of(platform::File::open_read(dir / "source.bin"));
       }},
      {"Folder::open_read", platform::FaultPoint::OpenRead,
       [](const ScratchDir&, const platform::Folder& folder) { return code_of(folder.open_read("source.bin")); }},
      {"File::read_at", platform::FaultPoint::Read,
       [](const ScratchDir&, const platform::Folder& folder) {
         // Only Read is armed, so this open should pass. If it fails, -1 matches no expected code
         // and the case fails instead of passing by accident.
         auto file = folder.open_read("source.bin");
         std::uint8_t into[1];
         return file ? code_of(file->read_at(0, into)) : -1;
       }},
      {"File::create_new", platform::FaultPoint::Create,
       [](const ScratchDir& dir, const platform::Folder&) {
         return code_of(platform::File::create_new(dir / "new.bin"));
       }},
      {"Folder::create_new", platform::FaultPoint::Create,
       [](const ScratchDir&, const platform::Folder& folder) { return code_of(folder.create_new("new.bin")); }},
      {"Folder::create_unnamed", platform::FaultPoint::CreateUnnamed,
       [](const ScratchDir&, const platform::Folder& folder) { return code_of(folder.create_unnamed()); }},
      {"File::sync", platform::FaultPoint::Sync,
       [](const ScratchDir&, const platform::Folder& folder) {
         auto file = folder.create_new("new.bin");
         return file ? code_of(file->sync()) : -1;
       }},
      {"Folder::rename", platform::FaultPoint::Rename,
       [](const ScratchDir&, const platform::Folder& folder) {
         return code_of(folder.rename("source.bin", "renamed.bin"));
       }},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.call);
    // Made anew for each case, so no armed point or leftover "new.bin" reaches the next one.
    FaultsCleared cleared;
    ScratchDir dir;
    write_file(dir.path() / "source.bin", std::vector<std::uint8_t>{kByte});
    auto folder = platform::Folder::open(utf8_string(dir.path()));
    ASSERT_TRUE(folder.ok());
    // Armed after the setup, so that call 1 is the one under test. Folder::create_unnamed must
    // give this code even where the system cannot make such a file, which shows that the fault
    // comes before the real call.
    injected_faults::inject_fault(c.point, 1, os_codes::kAccessDenied);
    EXPECT_EQ(c.run(dir, *folder), os_codes::kAccessDenied);
  }
}

// The link is asked for only with a file without a name, which Windows and
// some file systems cannot make.
TEST(FaultSeam, TheLinkPointStandsBeforeTheLink) {
  FaultsCleared cleared;
  ScratchDir dir;
  auto folder = platform::Folder::open(utf8_string(dir.path()));
  ASSERT_TRUE(folder.ok());
  auto unnamed = folder->create_unnamed();
  // Only an unsupported call skips the test; any other error goes on to the assertion below and
  // fails it.
  if (!unnamed && platform::is_unsupported(unnamed.error())) GTEST_SKIP() << "no file without a name here";
  ASSERT_TRUE(unnamed.ok());
  injected_faults::inject_fault(platform::FaultPoint::Link, 1, os_codes::kReadOnly);
  EXPECT_EQ(code_of(folder->link(*unnamed, "named.bin")), os_codes::kReadOnly);
  // The failed link must leave no "named.bin", and the unnamed file must not show up in the folder
  // either.
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
