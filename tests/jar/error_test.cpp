#include "jar/error.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/os_error.h"

namespace {

struct ErrorCase {
  jar::Error error;
  std::string text;
};

TEST(ErrorText, EveryAlternative) {
  const ErrorCase cases[] = {
      {jar::CorruptSource{"failed to fill whole buffer"}, "failed to fill whole buffer"},
      {jar::CorruptSource{"Unknown frame descriptor"}, "Unknown frame descriptor"},
      {jar::OutOfMemory{}, "out of memory"},
#ifndef _WIN32
      {jar::OsFailure{ENOENT}, "No such file or directory (os error 2)"},
      {jar::OsFailure{EACCES}, "Permission denied (os error 13)"},
      {jar::OsFailure{-7}, std::string("Unknown error -7 (os error -7)")},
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
  moved = jar::Error(jar::OsFailure{ENOENT});
  EXPECT_EQ(moved.text(), platform::os_error_text(ENOENT));
  moved = refusal;
  EXPECT_EQ(moved.text(), "JAD file not found: /tmp/game.jad");
}

#ifdef _WIN32
// The message table's text, its line break trimmed, read here through the
// ANSI call rather than the UTF-16 one the program uses.
std::string windows_text(int code) {
  char buffer[2048];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(ErrorText, SystemTextIsTheSystemsOwnMessage) {
  // ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_DISK_FULL, ERROR_DIRECTORY:
  // Windows codes whose texts are ASCII in the English message table.
  for (int code : {5, 19, 112, 267}) {
    ASSERT_FALSE(windows_text(code).empty()) << code;
    EXPECT_EQ(jar::Error(jar::OsFailure{code}).text(),
              windows_text(code) + " (os error " + std::to_string(code) + ")");
  }
}

TEST(ErrorText, CodeWithoutATextSaysSo) {
  // No message has this number; the lookup's own error is ERROR_MR_MID_NOT_FOUND.
  EXPECT_EQ(jar::Error(jar::OsFailure{0x7FFF}).text(),
            "OS Error 32767 (FormatMessageW() returned error 317)");
}
#else
TEST(ErrorText, SystemTextIsTheSystemsOwnMessage) {
  for (int code : {EPERM, ENOSPC, EROFS, ENOTDIR, EISDIR}) {
    EXPECT_EQ(jar::Error(jar::OsFailure{code}).text(),
              std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
  }
}
#endif

}  // namespace
