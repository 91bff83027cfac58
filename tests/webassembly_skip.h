#pragma once

#include <gtest/gtest.h>

// A test that needs what WebAssembly under node lacks (a shell or a second
// process, more than 4 GiB of memory) skips there and says which.
#ifdef __EMSCRIPTEN__
#define SKIP_IN_WEBASSEMBLY(reason) GTEST_SKIP() << "not in WebAssembly: " << (reason)
#else
#define SKIP_IN_WEBASSEMBLY(reason) static_cast<void>(0)
#endif
