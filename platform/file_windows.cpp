#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/fault_seam.h"
#include "platform/file.h"
#include "platform/native_handle_windows.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

// ReadFile and WriteFile count in 32 bits; larger spans go in parts.
constexpr std::size_t kMaxCall = std::size_t{1} << 30;

Result<OsHandle, OsError> open_handle(const std::string& path, DWORD access, DWORD share,
                                    DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  std::optional<std::wstring> wide = to_utf16(path);
  if (!wide) return OsError{ERROR_NO_UNICODE_TRANSLATION};
  // Binary by nature: the Windows API never translates line ends.
  HANDLE handle = CreateFileW(wide->c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_os_error();
  return owning(handle);
}

}  // namespace

Result<File, OsError> File::open_read(const std::string& path) {
  if (auto fault = due_fault(FaultPoint::OpenRead)) return OsError{*fault};
  // Others may go on reading, writing, renaming or deleting the file, as on
  // POSIX. A folder opens too, as on POSIX, so that is_regular() can say what
  // it is; a pipe or a device does not wait for a partner here either.
  auto handle = open_handle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!handle) return handle.error();
  return File(std::move(handle).value());
}

Result<File, OsError> File::create_new(const std::string& path) {
  if (auto fault = due_fault(FaultPoint::Create)) return OsError{*fault};
  auto handle = open_handle(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW);
  if (!handle) return handle.error();
  return File(std::move(handle).value());
}

Result<std::uint64_t, OsError> File::size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(native(handle_), &size)) return last_os_error();
  return static_cast<std::uint64_t>(size.QuadPart);
}

Result<FileStamp, OsError> File::stamp() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(native(handle_), &info)) return last_os_error();
  // The change time moves with every write and every change of the file's
  // attributes, like ctime.
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandleEx(native(handle_), FileBasicInfo, &times, sizeof times)) return last_os_error();
  const FileId id{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return FileStamp{id, size, times.LastWriteTime.QuadPart, times.ChangeTime.QuadPart};
}

Result<bool, OsError> File::is_regular() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(native(handle_), &info)) {
    // Pipes and devices have no such information.
    if (GetFileType(native(handle_)) != FILE_TYPE_DISK) return false;
    return last_os_error();
  }
  return GetFileType(native(handle_)) == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<std::size_t, OsError> File::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return OsError{ERROR_NEGATIVE_SEEK};
  }
  if (auto fault = due_fault(FaultPoint::Read)) return OsError{*fault};
  std::size_t done = 0;
  while (done < into.size()) {
    const std::uint64_t at = offset + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min(into.size() - done, kMaxCall));
    DWORD got = 0;
    if (!ReadFile(native(handle_), into.data() + done, want, &got, &position)) {
      // A read that starts at or past the end fails with this code.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return last_os_error();
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

Result<std::size_t, OsError> File::write_gather(std::span<const std::span<const std::uint8_t>> pieces) {
  // WriteFileGather wants page-aligned pieces and an unbuffered file: the
  // pieces go one call at a time.
  for (std::span<const std::uint8_t> piece : pieces) {
    if (!piece.empty()) return write(piece);
  }
  return write({});
}

Result<std::size_t, OsError> File::write(std::span<const std::uint8_t> bytes) {
  if (auto fault = due_fault(FaultPoint::Write)) return OsError{*fault};
  DWORD written = 0;
  const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kMaxCall));
  if (!WriteFile(native(handle_), bytes.data(), want, &written, nullptr)) return last_os_error();
  return static_cast<std::size_t>(written);
}

Result<Ok, OsError> File::sync() {
  if (auto fault = due_fault(FaultPoint::Sync)) return OsError{*fault};
  if (!FlushFileBuffers(native(handle_))) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> File::close() { return handle_.close(); }

}  // namespace platform
