// libFuzzer target: arbitrary bytes as the source JAR, through the reader and
// write_copies into a scratch folder. Every input must end in an error value
// with a text and no file in the output folder, or in a copy that the reader
// opens again and that holds the source's entries, in order, with the same
// contents (the manifest rewritten, the signature files left out). A crash, a
// leak, a hang or a big allocation is a failure by libFuzzer's own limits.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copies/file_source.h"
#include "copies/write_copies.h"
#include "midlet/manifest.h"
#include "midlet/signature_files.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "zip/zip_reader.h"

namespace {

// A bzip2 or Zstandard entry that records more than this is not copied: a
// genuine archive of a few kilobytes can decode to gigabytes with them (a
// Zstandard frame of repeated blocks), and holding that is the tool's job, not
// a defect. Stored and Deflate data cannot grow past 1032 times the input, so
// their recorded sizes, however large, are fuzzed through the copy.
constexpr std::uint64_t kMaxRecordedEntry = 64u << 20;
constexpr const char* kCopyName = "game-1";

std::string scratch;
std::string source_path;
std::string output_folder;

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "jar_fuzzer: %s %s\n", what, detail.c_str());
  std::abort();
}

void write_source(const std::uint8_t* data, std::size_t size) {
  if (platform::exists(source_path) && !platform::remove_file(source_path)) fail("cannot remove source");
  auto file = platform::File::create_new(source_path);
  if (!file) fail("cannot create source");
  std::size_t done = 0;
  while (done < size) {
    auto n = file->write(std::span<const std::uint8_t>(data + done, size - done));
    if (!n || *n == 0) fail("cannot write source");
    done += *n;
  }
  if (!file->close()) fail("cannot close source");
}

std::vector<std::string> output_files() {
  auto names = platform::list_dir(output_folder);
  if (!names) fail("cannot list output folder");
  return std::move(names).value();
}

void clear_output() {
  for (const std::string& name : output_files()) {
    if (!platform::remove_file(platform::join_path(output_folder, name))) fail("cannot remove", name);
  }
}

struct Archive {
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> contents;
};

// Every entry of the archive at the path but its signature files, or nothing
// when it does not open or one of its entries does not read.
std::optional<Archive> read_archive(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return std::nullopt;
  auto reader = jar::ZipReader::open(jar::file_source(std::move(file).value()));
  if (!reader) return std::nullopt;
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < reader->size(); ++i) names.emplace_back(reader->entry(i).name);
  // A copy leaves the signature files out, and never reads them.
  const std::vector<bool> left_out = jar::signature_files(names);
  Archive archive;
  for (std::size_t i = 0; i < reader->size(); ++i) {
    if (left_out[i]) continue;
    auto contents = reader->read(i);
    if (!contents) return std::nullopt;
    archive.names.push_back(reader->entry(i).name);
    archive.contents.push_back(std::move(contents).value());
  }
  return archive;
}

// Whether the source's central directory records a bzip2 or Zstandard entry
// bigger than the fuzzer lets the copy hold.
bool records_big_entry() {
  auto file = platform::File::open_read(source_path);
  if (!file) fail("cannot reopen source");
  auto reader = jar::ZipReader::open(jar::file_source(std::move(file).value()));
  if (!reader) return false;
  for (std::size_t i = 0; i < reader->size(); ++i) {
    const jar::ZipEntry& entry = reader->entry(i);
    bool can_expand_far = entry.method == 12 || entry.method == 93;
    if (can_expand_far && entry.uncompressed_size > kMaxRecordedEntry) return true;
  }
  return false;
}

void check_copy() {
  std::vector<std::string> files = output_files();
  if (files.size() != 1 || files[0] != std::string(kCopyName) + ".jar") fail("unexpected output files");
  std::optional<Archive> copy = read_archive(platform::join_path(output_folder, files[0]));
  if (!copy) fail("the copy does not read back");
  std::optional<Archive> source = read_archive(source_path);
  if (!source) fail("the source reads now but did not copy");
  if (copy->names != source->names) fail("entry names differ");
  for (std::size_t i = 0; i < source->names.size(); ++i) {
    std::vector<std::uint8_t> expected = source->contents[i];
    if (jar::is_manifest_entry(source->names[i])) expected = jar::rewrite_manifest(expected, kCopyName);
    if (copy->contents[i] != expected) fail("entry contents differ:", source->names[i]);
  }
}

void remove_scratch() {
  if (platform::exists(output_folder)) clear_output();
  (void)platform::remove_file(source_path);
  std::remove(output_folder.c_str());
  std::remove(scratch.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jar_fuzzer-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make scratch folder", pattern);
  scratch = pattern;
  source_path = platform::join_path(scratch, "game.jar");
  output_folder = platform::join_path(scratch, "out");
  if (!platform::create_dirs(output_folder)) fail("cannot make output folder");
  std::atexit(remove_scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_source(data, size);
  if (records_big_entry()) return -1;
  jar::CopyHooks hooks{[](std::uint64_t, std::uint64_t) {}, [] { return false; }};
  auto folder = platform::Folder::open(output_folder);
  if (!folder) fail("cannot open output folder");
  jar::Result<jar::SourceJar> source = jar::SourceJar::note(source_path);
  if (!source) fail("cannot note source");
  jar::Result<jar::CopiesEnd> written = jar::write_copies(*source, *folder, 1, hooks);
  if (written) {
    check_copy();
  } else {
    if (written.error().text().empty()) fail("an error without text");
    if (!output_files().empty()) fail("a failed copy left a file:", output_files()[0]);
  }
  clear_output();
  return 0;
}
