#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/console.h"
#include "platform/utf16_windows.h"

namespace platform {

std::vector<std::string> command_line_arguments(int, char**) {
  int count = 0;
  struct FreeLocal {
    void operator()(LPWSTR* p) const { LocalFree(p); }
  };
  std::unique_ptr<LPWSTR, FreeLocal> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> utf8;
  for (int i = 1; arguments && i < count; ++i) utf8.push_back(to_utf8(arguments.get()[i]));
  return utf8;
}

void write_text(std::FILE* stream, std::string_view text) {
  HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
    std::optional<std::wstring> wide = to_utf16(text);
    if (wide) {
      std::wstring lines;
      for (wchar_t c : *wide) {
        if (c == L'\n') lines += L'\r';
        lines += c;
      }
      // What the C library still holds goes first, to keep the order.
      std::fflush(stream);
      DWORD written = 0;
      // A console that takes no text has been closed by its user, who is then
      // not there to read of it either; redirected output, which can fail
      // unseen (a full disk), goes through the stream below instead.
      (void)WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
      return;
    }
  }
  // The C library's text mode puts "\r" before every "\n". A short write sets
  // the stream's error flag, which the caller reads after its fflush.
  (void)std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace platform
