// libFuzzer target: arbitrary bytes as the source JAR, read from memory
// through the reader and made into copy 1 by build_copy, the steps of every
// copy the batch writes. Every input must end in an error value with a text,
// or in a copy that the reader opens again and that holds the source's
// entries, in order, with the same contents (the manifest rewritten, the
// signature files left out). A crash, a leak, a hang or a big allocation is a
// failure by libFuzzer's own limits.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copies/build_copy.h"
#include "midlet/manifest.h"
#include "midlet/signature_files.h"
#include "zip/byte_source.h"
#include "zip/zip_reader.h"

namespace {

// A bzip2 or Zstandard entry that records more than this is not copied: a
// genuine archive of a few kilobytes can decode to gigabytes with them (a
// Zstandard frame of repeated blocks), and holding that is the tool's job, not
// a defect. Stored and Deflate data cannot grow past 1032 times the input, so
// their recorded sizes, however large, are fuzzed through the copy.
constexpr std::uint64_t kMaxRecordedEntry = 64u << 20;
constexpr const char* kCopyName = "game-1";
constexpr jar::UtcTime kNoon{2024, 5, 17, 12, 0, 0};

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "jar_fuzzer: %s %s\n", what, detail.c_str());
  std::abort();
}

jar::Result<jar::ZipReader> open_bytes(std::span<const std::uint8_t> bytes) {
  return jar::ZipReader::open(std::make_unique<jar::MemorySource>(bytes));
}

struct Archive {
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> contents;
};

// Every entry of the archive but its signature files, or nothing when it does
// not open or one of its entries does not read.
std::optional<Archive> read_archive(std::span<const std::uint8_t> bytes) {
  auto reader = open_bytes(bytes);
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
bool records_big_entry(std::span<const std::uint8_t> source) {
  auto reader = open_bytes(source);
  if (!reader) return false;
  for (std::size_t i = 0; i < reader->size(); ++i) {
    const jar::ZipEntry& entry = reader->entry(i);
    bool can_expand_far = entry.method == 12 || entry.method == 93;
    if (can_expand_far && entry.uncompressed_size > kMaxRecordedEntry) return true;
  }
  return false;
}

void check_copy(std::span<const std::uint8_t> source_bytes, std::span<const std::uint8_t> copy_bytes) {
  std::optional<Archive> copy = read_archive(copy_bytes);
  if (!copy) fail("the copy does not read back");
  std::optional<Archive> source = read_archive(source_bytes);
  if (!source) fail("the source reads now but did not copy");
  if (copy->names != source->names) fail("entry names differ");
  for (std::size_t i = 0; i < source->names.size(); ++i) {
    std::vector<std::uint8_t> expected = source->contents[i];
    if (jar::is_manifest_entry(source->names[i])) expected = jar::rewrite_manifest(expected, kCopyName);
    if (copy->contents[i] != expected) fail("entry contents differ:", source->names[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> source(data, size);
  if (records_big_entry(source)) return -1;
  const jar::CopyOptions options;
  jar::Result<jar::CopyNaming> naming = jar::name_copies_of("game.jar", source, options, {}, 1);
  if (!naming) {
    if (naming.error().text().empty()) fail("an error without text");
    return 0;
  }
  jar::Result<jar::CopyFiles> built = jar::build_copy(source, 1, *naming, options, {}, kNoon);
  if (built) {
    check_copy(source, built->jar);
  } else if (built.error().text().empty()) {
    fail("an error without text");
  }
  return 0;
}
