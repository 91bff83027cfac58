#include "jar/error.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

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
      {jar::IoError::system(ENOENT), "No such file or directory (os error 2)"},
      {jar::IoError::system(EACCES), "Permission denied (os error 13)"},
      {jar::IoError::system(-7), std::string("Unknown error -7 (os error -7)")},
      {jar::Error::invalid("Invalid checksum"), "invalid Zip archive: Invalid checksum"},
      {jar::Error::unsupported("Compression method not supported"),
       "unsupported Zip archive: Compression method not supported"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(ErrorText, SystemTextIsTheSystemsOwnMessage) {
  for (int code : {EPERM, ENOSPC, EROFS, ENOTDIR, EISDIR}) {
    EXPECT_EQ(jar::Error(jar::IoError::system(code)).text(),
              std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
  }
}

}  // namespace
