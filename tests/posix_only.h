#pragma once

#include <gtest/gtest.h>

// A test that needs a POSIX feature (fork, resource limits, mounts, permission
// bits, signals) skips on Windows and says which.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "needs POSIX: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
