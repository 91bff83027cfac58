#pragma once

// Small JARs, a JAR larger than 4 GiB, the working folder, expected messages
// that name it, and the real MIDlet
// suites for the batch, window and command line tests.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/zip_builder.h"

namespace batch_fixtures {

namespace fs = std::filesystem;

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

// An expected message with the working folder put in: "{cwd}/" stands for
// the folder and the separator that joins a name to it, "{cwd}" alone for the
// folder.
inline std::string with_cwd(std::string text, const std::string& cwd) {
#ifdef _WIN32
  const std::string joined = cwd + "\\";
#else
  const std::string joined = cwd + "/";
#endif
  if (std::size_t at = text.find("{cwd}/"); at != std::string::npos) {
    text.replace(at, 6, joined);
  } else if (std::size_t bare = text.find("{cwd}"); bare != std::string::npos) {
    text.replace(bare, 5, cwd);
  }
  return text;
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
// Deflate, attributes 0x81A40000, no extra field, no comment anywhere. Its
// class file holds `game_class`.
inline zip_builder::Archive our_layout_archive(const std::string& game_class = "contents") {
  zip_builder::Archive archive;
  for (const char* name : {"META-INF/MANIFEST.MF", "Game.class"}) {
    const std::string contents = std::string(name) == "Game.class" ? game_class : "contents";
    zip_builder::Member& m = archive.add(name, zip_builder::bytes_of(contents), zip_builder::kDeflate);
    m.central.version_made_by = 0x032E;
    m.central.external_attributes = 0x81A40000;
  }
  archive.layout();
  return archive;
}

// An earlier copy of small_jar() as our writer lays one out: the same entries
// with the same contents but for the manifest.
inline std::vector<std::uint8_t> copy_of_small_jar() { return our_layout_archive(std::string(300, 'x')).bytes(); }

// A copy of our writer's larger than 4 GiB, written as a sparse file: two
// entries of 3 GiB (their data are holes) and a small third one whose local
// header lies past 4 GiB, so that its central header carries the offset in a
// ZIP64 extra field, and the directory, past 4 GiB too, needs the ZIP64 end
// record and locator. Every record is as our writer puts it (zip_records.cpp):
// a ZIP64 field only for a value above 0xFFFFFFFF, version needed 45 beside
// it, ZIP64 end records made by 46, the end record's fields capped. A test
// may break any field after layout().
struct Zip64Copy {
  static constexpr std::uint32_t kBig = 0xC0000000;

  std::vector<zip_builder::LocalHeader> locals;
  std::vector<std::uint64_t> data_sizes;
  std::vector<zip_builder::CentralHeader> centrals;
  std::vector<std::uint64_t> offsets;
  std::uint64_t directory_offset = 0;
  zip_builder::Zip64EndRecord zip64_end;
  zip_builder::Zip64Locator locator;
  zip_builder::EndRecord end;

  Zip64Copy() {
    add("res/level-1.bin", kBig);
    add("res/level-2.bin", kBig);
    add("META-INF/MANIFEST.MF", 20);
    layout();
  }

  void add(const std::string& name, std::uint32_t data_size) {
    zip_builder::LocalHeader local;
    local.method = zip_builder::kDeflate;
    local.modified_time = 0x6000;
    local.modified_date = 0x5A21;
    local.crc32 = 0x12345678;
    local.compressed_size = data_size;
    local.uncompressed_size = data_size + 1000;
    local.name = zip_builder::bytes_of(name);
    locals.push_back(local);
    data_sizes.push_back(data_size);
  }

  void layout() {
    centrals.clear();
    offsets.clear();
    std::uint64_t pos = 0;
    for (std::size_t i = 0; i < locals.size(); ++i) {
      zip_builder::LocalHeader& local = locals[i];
      const bool past_4gib = pos > 0xFFFFFFFF;
      local.version_needed = past_4gib ? 45 : 20;
      zip_builder::CentralHeader central;
      central.version_made_by = 0x032E;
      central.version_needed = past_4gib ? 45 : 20;
      central.method = local.method;
      central.modified_time = local.modified_time;
      central.modified_date = local.modified_date;
      central.crc32 = local.crc32;
      central.compressed_size = local.compressed_size;
      central.uncompressed_size = local.uncompressed_size;
      central.name = local.name;
      central.external_attributes = 0x81A40000;
      central.header_offset = past_4gib ? 0xFFFFFFFF : static_cast<std::uint32_t>(pos);
      if (past_4gib) central.extra = zip_builder::zip64_extra({pos});
      centrals.push_back(central);
      offsets.push_back(pos);
      pos += 30 + local.name.size() + data_sizes[i];
    }
    directory_offset = pos;
    std::uint64_t directory_size = 0;
    for (const auto& central : centrals) directory_size += zip_builder::record_size(central);
    zip64_end = zip_builder::Zip64EndRecord{};
    zip64_end.version_made_by = zip64_end.version_needed = 46;
    zip64_end.entries_on_disk = zip64_end.entries_total = centrals.size();
    zip64_end.directory_size = directory_size;
    zip64_end.directory_offset = directory_offset;
    locator = zip_builder::Zip64Locator{};
    locator.end_record_offset = directory_offset + directory_size;
    end = zip_builder::EndRecord{};
    end.entries_on_disk = end.entries_total = static_cast<std::uint16_t>(centrals.size());
    end.directory_size = static_cast<std::uint32_t>(directory_size);
    end.directory_offset = 0xFFFFFFFF;
  }

  // The records from the directory on, as they follow each other.
  zip_builder::Bytes directory_and_end() const {
    zip_builder::Bytes out;
    for (const auto& central : centrals) zip_builder::put(out, central);
    zip_builder::put(out, zip64_end);
    zip_builder::put(out, locator);
    zip_builder::put(out, end);
    return out;
  }

  // Writes the local headers and the records at their places; the data
  // between are holes, so the file takes a few blocks of disk.
  void write(const fs::path& path) const {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path.string());
    auto put_at = [&out](std::uint64_t at, const zip_builder::Bytes& bytes) {
      out.seekp(static_cast<std::streamoff>(at));
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) throw std::runtime_error("write at " + std::to_string(at));
    };
    for (std::size_t i = 0; i < locals.size(); ++i) {
      zip_builder::Bytes local;
      zip_builder::put(local, locals[i]);
      put_at(offsets[i], local);
    }
    put_at(directory_offset, directory_and_end());
  }
};

// Everything below a folder, links not followed: each path with its kind, a
// link's target and a file's contents (only the size of a file over 1 MiB).
inline void add_tree(const fs::path& folder, const fs::path& top, std::map<std::string, std::string>& tree) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::file_status status = fs::symlink_status(entry.path());
    std::string what;
    if (fs::is_symlink(status)) {
      what = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      what = "folder";
      add_tree(entry.path(), top, tree);
    } else if (fs::file_size(entry.path()) > (1u << 20)) {
      what = "file of " + std::to_string(fs::file_size(entry.path())) + " bytes";
    } else {
      std::vector<std::uint8_t> bytes = read_file(entry.path());
      what = "file: " + std::string(bytes.begin(), bytes.end());
    }
    tree[entry.path().lexically_relative(top).string()] = what;
  }
}

inline std::map<std::string, std::string> tree_of(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  add_tree(folder, folder, tree);
  return tree;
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

// Runs `unzip -tq` on an archive; true when it reports no errors.
inline bool unzip_tests_ok(const fs::path& archive) {
  return run_tool("unzip -tq " + shell_quoted(archive.string())).status == 0;
}

// The folder opened and locked as a batch holds it, standing for another
// batch that works there.
inline Result<platform::Folder, platform::OsError> held_folder(const std::string& path) {
  auto folder = platform::Folder::open(path);
  if (!folder) return folder.error();
  auto locked = folder->lock();
  if (!locked) return locked.error();
  return std::move(folder).value();
}

}  // namespace batch_fixtures
