// The OS's text for an error code: the system's own message, then the code.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/os_error.h"

namespace {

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

TEST(OsErrorText, SystemTextIsTheSystemsOwnMessage) {
  // ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_DISK_FULL, ERROR_DIRECTORY:
  // Windows codes whose texts are ASCII in the English message table.
  for (int code : {5, 19, 112, 267}) {
    ASSERT_FALSE(windows_text(code).empty()) << code;
    EXPECT_EQ(platform::os_error_text(code), windows_text(code) + " (os error " + std::to_string(code) + ")");
  }
}

TEST(OsErrorText, CodeWithoutATextSaysSo) {
  // No message has this number; the lookup's own error is ERROR_MR_MID_NOT_FOUND.
  EXPECT_EQ(platform::os_error_text(0x7FFF), "OS Error 32767 (FormatMessageW() returned error 317)");
}
#else
TEST(OsErrorText, SystemTextIsTheSystemsOwnMessage) {
  for (int code : {EPERM, ENOSPC, EROFS, ENOTDIR, EISDIR}) {
    EXPECT_EQ(platform::os_error_text(code),
              std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
  }
}
#endif

}  // namespace
