#include <windows.h>

#include <cwchar>

#include "platform/fault_seam.h"
#include "platform/folder.h"
#include "platform/native_handle_windows.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

// Every Windows file system takes names of 255 UTF-16 units; it is the answer
// where the volume does not say.
constexpr DWORD kCommonNameLimit = 255;

}  // namespace

Result<Folder, OsError> Folder::open(const std::string& path) {
  const std::string name = path.empty() ? "." : path;
  std::optional<std::wstring> wide = to_utf16(name);
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  // Without FILE_SHARE_DELETE: while the handle is open, nobody renames or
  // deletes the folder, so its path keeps leading to it.
  HANDLE handle = CreateFileW(wide->c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_os_error();
  Folder folder(owning(handle), path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return last_os_error();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return OsError{ERROR_DIRECTORY};
  return folder;
}

std::string Folder::at(const std::string& name) const { return join_path(path_, name); }

Result<Ok, OsError> Folder::lock() {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(native(handle_), &info)) return last_os_error();
  const unsigned long long index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\jarclone-folder-%08llx-%016llx",
                static_cast<unsigned long long>(info.dwVolumeSerialNumber), index);
  // The first handle creates the object; any later one, in any process of the
  // session, opens the same object and learns that it was there.
  HANDLE handle = CreateMutexW(nullptr, FALSE, name);
  if (handle == nullptr) return last_os_error();
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    return OsError{ERROR_LOCK_VIOLATION};
  }
  lock_ = owning(handle);
  return Ok{};
}

Result<std::vector<std::string>, OsError> Folder::list() const { return list_dir(path_.empty() ? "." : path_); }

Result<EntryStatus, OsError> Folder::entry_status(const std::string& name) const {
  return platform::entry_status(at(name));
}

Result<bool, OsError> Folder::name_fits(const std::string& name) const {
  std::optional<std::wstring> wide = to_utf16(name);
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  DWORD limit = 0;
  if (!GetVolumeInformationByHandleW(native(handle_), nullptr, 0, nullptr, &limit, nullptr, nullptr, 0) || limit == 0) {
    limit = kCommonNameLimit;
  }
  return wide->size() <= limit;
}

Result<File, OsError> Folder::open_read(const std::string& name) const { return File::open_read(at(name)); }

Result<File, OsError> Folder::create_new(const std::string& name) const { return File::create_new(at(name)); }

// Windows makes no file without a name; copies take the temporary name.
Result<File, OsError> Folder::create_unnamed() const {
  if (auto fault = due_fault(FaultPoint::CreateUnnamed)) return OsError{*fault};
  return OsError{ERROR_NOT_SUPPORTED};
}

// Only a file of create_unnamed would need a name given, and there is none.
Result<Ok, OsError> Folder::link(const File&, const std::string&) const {
  if (auto fault = due_fault(FaultPoint::Link)) return OsError{*fault};
  return OsError{ERROR_NOT_SUPPORTED};
}

Result<Ok, OsError> Folder::rename(const std::string& from, const std::string& to) const {
  if (auto fault = due_fault(FaultPoint::Rename)) return OsError{*fault};
  std::optional<std::wstring> wide_from = to_utf16(at(from));
  std::optional<std::wstring> wide_to = to_utf16(at(to));
  if (!wide_from || !wide_to) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  // Write-through: the move is on the disk when the call returns, like the data
  // that FlushFileBuffers put there before it.
  if (!MoveFileExW(wide_from->c_str(), wide_to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_os_error();
  }
  return Ok{};
}

Result<Ok, OsError> Folder::remove(const std::string& name) const { return remove_file(at(name)); }

// Nothing left to flush: every name is given by rename() with
// MOVEFILE_WRITE_THROUGH, which returns only once NTFS has the change of the
// folder's entries in its log on the device, from where it is replayed after
// a power loss. (FlushFileBuffers would need a folder handle with write
// access, which this one is opened without.)
Result<Ok, OsError> Folder::sync() const {
  if (auto fault = due_fault(FaultPoint::SyncFolder)) return OsError{*fault};
  return Ok{};
}

bool is_in_use(OsError error) { return error.code == ERROR_LOCK_VIOLATION; }

}  // namespace platform
