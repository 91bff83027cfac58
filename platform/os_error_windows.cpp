/*
 * Turns the thread's last-error value into an OsError, tests codes for a few portable meanings and
 * renders them as UTF-8 text. The text is fetched as UTF-16, converted, then stripped of trailing
 * white space so that the code can follow on the same line.
 */
#include <windows.h>

#include <string>

#include "platform/os_error.h"

namespace platform {

OsError last_os_error() { return OsError{static_cast<std::int32_t>(GetLastError())}; }

// CreateFileW with CREATE_NEW reports the first code, CreateDirectoryW the second.
bool is_already_exists(OsError error) {
  return error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS;
}

bool is_unsupported(OsError error) { return error.code == ERROR_NOT_SUPPORTED; }

bool is_broken_pipe(OsError error) { return error.code == ERROR_BROKEN_PIPE || error.code == ERROR_NO_DATA; }

namespace {

bool is_trailing_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string os_error_text(std::int32_t code) {
  // No arguments are passed, so inserts such as %1 must stay as written.
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  LPCVOID module = nullptr;
  DWORD lookup = static_cast<DWORD>(code);
  // NT status codes carry the customer bit; their texts live in NTDLL's table.
  if ((lookup & 0x10000000) != 0) {
    if (HMODULE ntdll = GetModuleHandleW(L"NTDLL.DLL")) {
      flags = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS;
      module = ntdll;
      // Without the added bit the table's own key is left: 0xD0000022 is looked up as 0xC0000022.
      lookup &= ~static_cast<DWORD>(0x10000000);
    }
  }
  wchar_t buffer[2048];
  DWORD length = FormatMessageW(flags, module, lookup, 0, buffer, 2048, nullptr);
  if (length == 0) {
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
           std::to_string(static_cast<std::int32_t>(GetLastError())) + ")";
  }
  // The first call only measures; the length is explicit, so no terminator is counted or written.
  int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, buffer, static_cast<int>(length),
                                  nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) {
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned invalid UTF-16)";
  }
  std::string message(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, buffer, static_cast<int>(length),
                      message.data(), bytes, nullptr, nullptr);
  while (!message.empty() && is_trailing_space(message.back())) message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace platform
