#pragma once

// Temporary folders, files and small JARs for the batch, window and command
// line tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jar/scratch_dir.h"
#include "jar/zip_builder.h"

namespace batch_fixtures {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end of the test.
class TempDir {
 public:
  TempDir() : path_(make_temp_folder()) {
    if (path_.empty()) throw std::runtime_error("no temporary folder");
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return utf8_string(path_ / utf8_path(name)); }

 private:
  fs::path path_;
};

// Makes a folder the process's working folder until the end of the scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedCwd() { fs::current_path(previous_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  fs::path previous_;
};

inline void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const fs::path& path, const std::string& text) {
  write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder (not recursive).
inline std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(utf8_string(entry.path().filename()));
  return names;
}

// A small MIDlet suite as another tool would write it: a stored manifest and
// one Deflate class file.
inline std::vector<std::uint8_t> small_jar() {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF",
              zip_builder::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-Version: 1.0\n"));
  archive.add("Game.class", zip_builder::bytes_of(std::string(300, 'x')), zip_builder::kDeflate);
  archive.layout();
  return archive.bytes();
}

// An archive with the layout of our own writer: version made by 0x032E,
// Deflate, attributes 0x81A40000, no extra field, no comment anywhere.
inline zip_builder::Archive our_layout_archive() {
  zip_builder::Archive archive;
  for (const char* name : {"META-INF/MANIFEST.MF", "Game.class"}) {
    zip_builder::Member& m = archive.add(name, zip_builder::bytes_of("contents"), zip_builder::kDeflate);
    m.central.version_made_by = 0x032E;
    m.central.external_attributes = 0x81A40000;
  }
  archive.layout();
  return archive;
}

// The real MIDlet suites, when the corpus is present.
inline std::vector<fs::path> corpus_jars() {
  std::vector<fs::path> jars;
  fs::path folder = fs::path(JARCLONE_CORPUS_DIR) / "midlets";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".jar") jars.push_back(entry.path());
  }
  std::sort(jars.begin(), jars.end());
  return jars;
}

// Whether a program can be found on the PATH. On Windows the outside readers
// are not at hand (under wine they are Linux programs that a Windows program
// cannot wait for); scripts/windows-check reads the copies with them instead.
inline bool have_program(const std::string& name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

// Runs `unzip -tq` on an archive; true when it reports no errors.
inline bool unzip_tests_ok(const fs::path& archive) {
  std::string command = "unzip -tq '" + archive.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace batch_fixtures
