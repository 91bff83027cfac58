#include <windows.h>

#include "platform/terminal.h"

namespace platform {

bool stdout_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int stdout_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  // The visible window, not the buffer, which may be far wider.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace platform
