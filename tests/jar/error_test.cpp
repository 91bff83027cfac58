#include "jar/error.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct ErrorCase {
  jar::Error error;
  std::string text;
};

TEST(ErrorText, EveryForm) {
  const ErrorCase cases[] = {
      {jar::IoError::fixed("failed to fill whole buffer"), "failed to fill whole buffer"},
      {jar::IoError::wrapped("Unknown frame descriptor"), "Unknown frame descriptor"},
      {jar::IoError::out_of_memory(), "out of memory"},
#ifndef _WIN32
      {jar::IoError::system(ENOENT), "No such file or directory (os error 2)"},
      {jar::IoError::system(EACCES), "Permission denied (os error 13)"},
      {jar::IoError::system(-7), std::string("Unknown error -7 (os error -7)")},
#endif
      {jar::Error::invalid("Invalid checksum"), "invalid Zip archive: Invalid checksum"},
      {jar::Error::unsupported("Compression method not supported"),
       "unsupported Zip archive: Compression method not supported"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(c.error.text(), c.text);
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
    EXPECT_EQ(jar::Error(jar::IoError::system(code)).text(),
              windows_text(code) + " (os error " + std::to_string(code) + ")");
  }
}

TEST(ErrorText, CodeWithoutATextSaysSo) {
  // No message has this number; the lookup's own error is ERROR_MR_MID_NOT_FOUND.
  EXPECT_EQ(jar::Error(jar::IoError::system(0x7FFF)).text(),
            "OS Error 32767 (FormatMessageW() returned error 317)");
}
#else
TEST(ErrorText, SystemTextIsTheSystemsOwnMessage) {
  for (int code : {EPERM, ENOSPC, EROFS, ENOTDIR, EISDIR}) {
    EXPECT_EQ(jar::Error(jar::IoError::system(code)).text(),
              std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
  }
}
#endif

}  // namespace
