/*
 * Fixes the wording of each kind of jar::Error and checks that it survives copies, moves and
 * assignments. An Error is a variant whose text() words the alternative it holds; failed system
 * calls enter it through os_failure, which keeps the code and takes the words from the platform.
 */
#include "zip/error.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <variant>

#include "copies/os_failure.h"
#include "platform/os_error.h"

namespace {

struct ErrorCase {
  jar::Error error;
  std::string text;
};

TEST(ErrorText, EveryAlternative) {
  // Some alternatives put words before their detail, as InvalidArchive does with "invalid Zip
  // archive: ", while others give it unchanged. An OS code that the system does not know, such as
  // -7, still yields a text with its number.
  const ErrorCase cases[] = {
      {jar::CorruptSource{"failed to fill whole buffer"}, "failed to fill whole buffer"},
      {jar::CorruptSource{"Unknown frame descriptor"}, "Unknown frame descriptor"},
      {jar::OutOfMemory{}, "out of memory"},
// WebAssembly's libc (musl) numbers and words the codes otherwise.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
      {jar::os_failure(platform::OsError{ENOENT}), "No such file or directory (os error 2)"},
      {jar::os_failure(platform::OsError{EACCES}), "Permission denied (os error 13)"},
      {jar::os_failure(platform::OsError{-7}), std::string("Unknown error -7 (os error -7)")},
#endif
      {jar::InvalidArchive{"Invalid checksum"}, "invalid Zip archive: Invalid checksum"},
      {jar::UnsupportedFeature{"Compression method not supported"},
       "unsupported Zip archive: Compression method not supported"},
      {jar::WriterRefusal{"Large file option has not been set"}, "Large file option has not been set"},
      {jar::ShortWrite{}, "failed to write whole buffer"},
      {jar::Refusal{"copy game-1.jar would overwrite the source JAR"},
       "copy game-1.jar would overwrite the source JAR"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

// A copy or a move keeps what happened, the run-time text of a refusal too.
TEST(ErrorText, CopiesAndMovesKeepTheText) {
  const jar::Error refusal = jar::Refusal{"JAD file not found: /tmp/game.jad"};
  jar::Error copied = refusal;
  EXPECT_EQ(copied.text(), "JAD file not found: /tmp/game.jad");
  jar::Error moved = std::move(copied);
  EXPECT_EQ(moved.text(), "JAD file not found: /tmp/game.jad");
  // Assigning over a refusal switches the alternative, and the next assignment switches it back;
  // no text of the old one may remain.
  moved = jar::os_failure(platform::OsError{ENOENT});
  EXPECT_EQ(moved.text(), platform::os_error_text(ENOENT));
  moved = refusal;
  EXPECT_EQ(moved.text(), "JAD file not found: /tmp/game.jad");
}

// Every failed call of the platform becomes an OS failure with the system's code.
TEST(ErrorText, AFailedPlatformCallKeepsItsCode) {
  const jar::Error error = jar::os_failure(platform::OsError{ENOSPC});
  // std::get throws when another alternative is held, so the test has to end here on a mismatch.
  ASSERT_TRUE(std::holds_alternative<jar::OsFailure>(error));
  EXPECT_EQ(std::get<jar::OsFailure>(error).code, ENOSPC);
  EXPECT_EQ(error.text(), platform::os_error_text(ENOSPC));
}

}  // namespace
