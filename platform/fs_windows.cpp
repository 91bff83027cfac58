#include <windows.h>

#include <memory>

#include "platform/file.h"
#include "platform/fs.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The length of the path's prefix: a drive ("C:") or the server and share of
// a UNC path ("\\server\share", also "\\?\C:"); 0 when there is none.
std::size_t prefix_length(std::string_view path) {
  if (is_drive(path)) return 2;
  if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1])) return 0;
  std::size_t end = 2;
  for (int component = 0; component < 2 && end < path.size(); ++component) {
    if (component > 0) ++end;  // the separator between server and share
    while (end < path.size() && !is_separator(path[end])) ++end;
  }
  return end;
}

// A handle that only asks for the file's information, following links, for
// files and folders alike.
struct FileInfo {
  BY_HANDLE_FILE_INFORMATION info;
  DWORD type;
};

// `flags` adds FILE_FLAG_OPEN_REPARSE_POINT to look at a link itself.
Result<FileInfo, OsError> file_info(const std::string& path, DWORD flags = 0) {
  std::optional<std::wstring> wide = to_utf16(path);
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  HANDLE handle = CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_os_error();
  FileInfo found{};
  const bool ok = GetFileInformationByHandle(handle, &found.info);
  const OsError error = last_os_error();
  found.type = GetFileType(handle);
  CloseHandle(handle);
  if (!ok) return error;
  return found;
}

FileId id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The path without separators at its end, but a root's: "out\" is "out",
// "C:\" stays.
std::string without_final_separators(const std::string& path) {
  const std::size_t prefix = prefix_length(path);
  std::size_t end = path.size();
  while (end > prefix + 1 && is_separator(path[end - 1])) --end;
  return path.substr(0, end);
}

// What stands at a path that must be a folder: a folder is fine; anything
// else is ERROR_DIRECTORY, and nothing at all is the error that asking gives.
Result<Ok, OsError> folder_stands_at(const std::string& path) {
  std::optional<std::wstring> wide = to_utf16(without_final_separators(path));
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_os_error();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return OsError{ERROR_DIRECTORY};
  return Ok{};
}

DWORD attributes_of(const std::string& path) {
  std::optional<std::wstring> wide = to_utf16(path);
  if (!wide) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(wide->c_str());
}

}  // namespace

Result<std::string, OsError> current_dir() {
  DWORD units = GetCurrentDirectoryW(0, nullptr);
  if (units == 0) return last_os_error();
  std::wstring path(units, L'\0');
  units = GetCurrentDirectoryW(units, path.data());
  if (units == 0) return last_os_error();
  path.resize(units);
  return to_utf8(path);
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const std::size_t name_prefix = prefix_length(name);
  // "C:game.jar" and "\\server\share\game.jar" stand for themselves.
  if (name_prefix > 0) return name;
  // "\games\game.jar" keeps the folder's drive or share and nothing else of it.
  if (!name.empty() && is_separator(name.front())) return folder.substr(0, prefix_length(folder)) + name;
  if (is_separator(folder.back())) return folder + name;
  if (folder.size() == 2 && is_drive(folder)) return folder + name;
  return folder + "\\" + name;
}

std::string file_name_of(const std::string& path) {
  std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string::npos) return path.substr(separator + 1);
  return is_drive(path) ? path.substr(2) : path;
}

bool exists(const std::string& path) { return file_info(path).ok(); }

bool is_regular_file(const std::string& path) {
  auto found = file_info(path);
  // A disk file that is no folder; devices such as NUL are no files.
  return found && found->type == FILE_TYPE_DISK &&
         (found->info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<FileId, OsError> file_id(const std::string& path) {
  auto found = file_info(path);
  if (!found) return found.error();
  return id_of(found->info);
}

Result<FileStamp, OsError> file_stamp(const std::string& path) {
  auto file = File::open_read(path);
  if (!file) return file.error();
  return file->stamp();
}

Result<std::vector<std::string>, OsError> list_dir(const std::string& path) {
  std::string pattern = path;
  if (!pattern.empty() && !is_separator(pattern.back()) && !(pattern.size() == 2 && is_drive(pattern))) {
    pattern += '\\';
  }
  pattern += '*';
  std::optional<std::wstring> wide = to_utf16(pattern);
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW(wide->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // A file where a folder should be: the same code on every Windows.
    const DWORD attributes = attributes_of(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return OsError{ERROR_DIRECTORY};
    }
    return last_os_error();
  }
  struct CloseSearch {
    void operator()(HANDLE h) const { FindClose(h); }
  };
  std::unique_ptr<void, CloseSearch> closer(search);
  std::vector<std::string> names;
  for (;;) {
    std::string name = to_utf8(entry.cFileName);
    if (name != "." && name != "..") names.push_back(std::move(name));
    if (!FindNextFileW(search, &entry)) {
      if (GetLastError() != ERROR_NO_MORE_FILES) return last_os_error();
      break;
    }
  }
  return names;
}

Result<Ok, OsError> remove_file(const std::string& path) {
  std::optional<std::wstring> wide = to_utf16(path);
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  if (!DeleteFileW(wide->c_str())) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> create_dirs(const std::string& path) {
  if (path.empty()) return Ok{};
  Result<Ok, OsError> standing = folder_stands_at(path);
  // Only a missing folder is made; a file on the way is the answer as it is.
  if (standing || (standing.error().code != ERROR_FILE_NOT_FOUND && standing.error().code != ERROR_PATH_NOT_FOUND)) {
    return standing;
  }
  // The parent is everything before the last separator that is not the last
  // character; a drive, a share or a root needs no making.
  const std::size_t prefix = prefix_length(path);
  std::size_t end = path.size() - 1;
  while (end > prefix && is_separator(path[end])) --end;
  const std::size_t separator = path.find_last_of("/\\", end);
  if (separator != std::string::npos && separator > prefix) {
    Result<Ok, OsError> parent = create_dirs(path.substr(0, separator));
    if (!parent) return parent.error();
  }
  std::optional<std::wstring> wide = to_utf16(path);
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  if (CreateDirectoryW(wide->c_str(), nullptr)) return Ok{};
  if (GetLastError() != ERROR_ALREADY_EXISTS) return last_os_error();
  // A folder made meanwhile by someone else, or something else under the name.
  return folder_stands_at(path);
}

Result<EntryStatus, OsError> entry_status(const std::string& path) {
  auto found = file_info(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!found) return found.error();
  const DWORD attributes = found->info.dwFileAttributes;
  EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::SymbolicLink
                   : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Folder
                   : found->type == FILE_TYPE_DISK             ? EntryKind::RegularFile
                                                               : EntryKind::Other;
  return EntryStatus{kind, id_of(found->info)};
}

}  // namespace platform
