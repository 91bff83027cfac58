#pragma once

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Paths as the code under test takes them: UTF-8 text. (On Windows a path's
// narrow string() is in the ANSI code page.)
inline std::string utf8_string(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The longest name the folder's file system takes, in bytes (on Windows, NTFS's
// 255 UTF-16 units, which an ASCII name spends one per byte).
inline long longest_name_in(const std::filesystem::path& folder) {
#ifdef _WIN32
  (void)folder;
  return 255;
#else
  return ::pathconf(folder.c_str(), _PC_NAME_MAX);
#endif
}

// A new empty folder under the system's temporary folder; empty when none
// could be made.
inline std::filesystem::path make_temp_folder() {
  std::random_device random;
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return {};
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "jarclone-test-%08x", static_cast<unsigned>(random()));
    if (std::filesystem::create_directory(temp / name, error)) return temp / name;
  }
  return {};
}

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the folders above the file first.
inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Names of the folder's direct entries.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    out.insert(utf8_string(item.path().filename()));
  }
  return out;
}

// A fresh folder for one test, removed with everything in it afterwards; the
// test fails by the exception when none can be made.
class ScratchDir {
 public:
  ScratchDir() : path_(make_temp_folder()) {
    if (path_.empty()) throw std::runtime_error("no temporary folder");
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The test may have taken the folder's permissions away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return utf8_string(path_ / utf8_path(name)); }

  // Names of the folder's direct entries, sorted.
  std::vector<std::string> names() const {
    const std::set<std::string> names = names_in(path_);
    return std::vector<std::string>(names.begin(), names.end());
  }

 private:
  std::filesystem::path path_;
};
