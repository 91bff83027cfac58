#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every text a batch shows, in one table: the status messages in the order a
// batch sets them, the prefixes before an error's own text, and the words of
// the batch's own refusals. An error value's text is its own (jar/error.cpp);
// the window's labels are the window's (app/main_window.cpp).
namespace batch::texts {

// The status text before the first batch.
inline constexpr std::string_view kReady = "Sẵn sàng";
// Set by BatchLauncher::start as a batch starts.
inline constexpr std::string_view kChecking = "Đang kiểm tra file...";
inline constexpr std::string_view kSourceMissing = "Không tìm thấy file";
inline std::string source_found(std::string_view path) { return "Đã tìm thấy file: " + std::string(path); }
inline constexpr std::string_view kCountInvalid = "Số lượng không hợp lệ";
inline constexpr std::string_view kCountZero = "Số lượng phải lớn hơn 0";
// The copies start.
inline std::string creating(std::uint64_t total) { return "Đang tạo " + std::to_string(total) + " file..."; }
// Copy `written` of `total` is in.
inline std::string copies_written(std::uint64_t written, std::uint64_t total) {
  return "Đang tạo " + std::to_string(written) + "/" + std::to_string(total);
}
inline std::string all_written(std::uint64_t total) { return "Đã tạo xong " + std::to_string(total) + " file!"; }

// What a batch noticed beside its messages (BatchNote), as the command line
// and the page say it: a copy left the source's signature out; the source has
// no manifest, or no MIDlet-Name in it; the copies leave claims out.
inline constexpr std::string_view kUnsignedNote =
    "Các bản sao không có chữ ký: đổi tên làm chữ ký của file gốc không còn đúng";
inline constexpr std::string_view kNoMidletNameNote =
    "Các bản sao không có tên riêng: file gốc không có manifest hay MIDlet-Name, nên không cài được song song";
// The copies leave out the source's claims that only one installed suite can
// hold (a fixed UID, a push connection, a content handler's ID), by their
// attribute names.
inline std::string claims_left_out(const std::vector<std::string>& attributes) {
  std::string line = "Các bản sao bỏ ";
  for (std::size_t i = 0; i < attributes.size(); ++i) line += (i == 0 ? "" : ", ") + attributes[i];
  return line + " của file gốc: mỗi thứ ấy chỉ một bộ ứng dụng đã cài trên máy giữ được";
}

// Before an error's text: any failure, and one of the output folder.
inline std::string failed(std::string_view error) { return "Lỗi: " + std::string(error); }
inline std::string folder_failed(std::string_view error) { return "Lỗi thư mục: " + std::string(error); }

// The failure of memory that cannot be had, whole: shown where even the
// words of a longer message may not be had.
inline constexpr std::string_view kOutOfMemory = "Lỗi: out of memory";

// Why BatchLauncher::start could not start a batch, before the system's reason.
inline constexpr std::string_view kWorkerNotStarted = "cannot start the worker thread";
// A program that gets no worker thread ends with this line on its error
// stream, after its own name; no status message is shown for it.
inline std::string worker_not_started(std::string_view program, std::string_view why) {
  return std::string(program) + ": " + std::string(kWorkerNotStarted) + ": " + std::string(why) + "\n";
}

// What the output folder's preparation refuses, before anything is deleted.
inline std::string copy_over_source(std::string_view name) {
  return "copy " + std::string(name) + " would overwrite the source JAR";
}
inline std::string copy_over_source_jad(std::string_view name) {
  return "copy " + std::string(name) + " would overwrite the source JAD";
}
inline std::string copy_of_another_source(std::string_view name, std::string_view source_file) {
  return std::string(name) + " is a copy of another source, not of " + std::string(source_file) +
         "; move or delete that source's copies, or choose another output folder";
}
// A file that a copy, or a copy's JAD, would replace, which no batch of
// this source wrote: the user's own, or another tool's.
inline std::string not_a_copy(std::string_view name, std::string_view source_file) {
  return std::string(name) + " is not a copy of " + std::string(source_file) +
         "; move or delete it, or choose another output folder";
}
inline std::string not_a_copys_jad(std::string_view name, std::string_view source_file) {
  return std::string(name) + " is not the JAD of a copy of " + std::string(source_file) +
         "; move or delete it, or choose another output folder";
}
inline std::string folder_in_the_way(std::string_view name) {
  return std::string(name) + " is a folder; a copy goes under that name";
}
inline std::string other_in_the_way(std::string_view name) {
  return std::string(name) + " is not a regular file; a copy goes under that name";
}
inline constexpr std::string_view kFolderInUse = "output folder is in use by another batch";
inline std::string copy_name_too_long(std::string_view name) {
  return "copy name " + std::string(name) + " is longer than the folder's file system allows";
}

}  // namespace batch::texts
