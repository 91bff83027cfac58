/*
 * Converts between UTF-8 and UTF-16 by calling the Windows API twice each way: the first call gets
 * no buffer and returns the length needed, the second fills a string of exactly that length.
 */
#include "platform/utf16_windows.h"

#include <windows.h>

#include <climits>

namespace platform {

std::optional<std::wstring> to_utf16(std::string_view utf8) {
  // The API fails on a length of zero, so empty text, which is valid, is answered before it.
  if (utf8.empty()) return std::wstring();
  // The API takes its lengths as int.
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(utf8.size());
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), units);
  return wide;
}

std::string to_utf8(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return std::string();
  const int length = static_cast<int>(utf16.size());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, text.data(), bytes, nullptr, nullptr);
  return text;
}

}  // namespace platform
