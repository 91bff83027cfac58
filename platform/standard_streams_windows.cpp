#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "platform/standard_streams.h"

namespace platform {
namespace {

bool is_open(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

void open_standard_streams() {
  struct Stream {
    DWORD id;
    std::FILE* file;
    const char* mode;
  };
  for (const Stream& stream : {Stream{STD_INPUT_HANDLE, stdin, "r"}, Stream{STD_OUTPUT_HANDLE, stdout, "w"},
                               Stream{STD_ERROR_HANDLE, stderr, "w"}}) {
    if (is_open(GetStdHandle(stream.id))) continue;
    // The C library's stream and the system's handle both, so that a write
    // by either way goes to the null device.
    if (std::freopen("NUL", stream.mode, stream.file) == nullptr) continue;
    HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (is_open(null)) SetStdHandle(stream.id, null);
  }
}

}  // namespace platform
