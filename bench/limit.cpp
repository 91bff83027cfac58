// The pure work one copy must do, without any archive around it: every entry's
// bytes compressed with libdeflate at level 6 and summed with CRC-32, repeated
// once per copy. The entries come from a folder (an unzipped source), read
// once before the clock starts, so the figure is the floor that a copy of the
// same entries cannot beat on one core.
//
// With --inflate each entry is first held as its own level-6 Deflate data (made
// before the clock starts) and decoded again on every pass before it is
// summed and compressed: the least a copy must do when it may keep nothing
// from one copy to the next and its source is Deflate-compressed.
//
// With --durable OUT (after --inflate) the loop is followed by what a copy
// must do to reach the disk: COUNT files of a copy's compressed size written
// into OUT as jarclone-cli writes its copies (see durable_files.h). Together
// they are the durable floor of a batch on one core.
//
//   jarclone-limit [--inflate [--durable OUT]] FOLDER COUNT
//
// Prints the wall seconds spent in the loop, the CPU seconds it took, then the
// compressed bytes per copy.

#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "durable_files.h"

namespace {

std::vector<std::vector<std::uint8_t>> read_entries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) paths.push_back(item.path());
  }
  // Directory order differs between file systems; sorting keeps runs comparable.
  std::sort(paths.begin(), paths.end());
  std::vector<std::vector<std::uint8_t>> entries;
  for (const auto& path : paths) {
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    entries.push_back(std::move(bytes));
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  const bool inflate = argc >= 4 && std::string(argv[1]) == "--inflate";
  const bool durable = inflate && argc == 6 && std::string(argv[2]) == "--durable";
  if (argc != 3 && !(inflate && (argc == 4 || durable))) {
    std::fprintf(stderr, "usage: jarclone-limit [--inflate [--durable OUT]] FOLDER COUNT\n");
    return 2;
  }
  const char* folder = argv[argc - 2];
  const long count = std::strtol(argv[argc - 1], nullptr, 10);
  if (count <= 0) {
    std::fprintf(stderr, "jarclone-limit: bad count %s\n", argv[argc - 1]);
    return 2;
  }
  const auto entries = read_entries(folder);

  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (compressor == nullptr || decompressor == nullptr) {
    std::fprintf(stderr, "jarclone-limit: cannot allocate the compressor\n");
    return 1;
  }
  std::size_t largest = 0;
  for (const auto& entry : entries) largest = std::max(largest, entry.size());
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, largest));

  std::vector<std::vector<std::uint8_t>> deflated;
  std::vector<std::uint8_t> decoded(inflate ? largest : 0);
  if (inflate) {
    for (const auto& entry : entries) {
      const std::size_t size =
          libdeflate_deflate_compress(compressor, entry.data(), entry.size(), out.data(), out.size());
      deflated.emplace_back(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
    }
  }

  // A copy's compressed size is known only after the first pass; its bytes
  // are made before the clock, as long as it can be.
  std::vector<std::uint8_t> file_bytes;
  if (durable) {
    std::size_t bound = 0;
    for (const auto& entry : entries) bound += libdeflate_deflate_compress_bound(compressor, entry.size());
    file_bytes = bench::incompressible_bytes(bound);
  }

  std::uint64_t compressed_per_copy = 0;
  std::uint32_t crc_mix = 0;  // consumed below so the CRC loop cannot be dropped
  const std::clock_t cpu_start = std::clock();
  const auto start = std::chrono::steady_clock::now();
  for (long copy = 0; copy < count; ++copy) {
    compressed_per_copy = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::uint8_t* bytes = entries[i].data();
      const std::size_t size = entries[i].size();
      if (inflate) {
        if (libdeflate_deflate_decompress(decompressor, deflated[i].data(), deflated[i].size(),
                                          decoded.data(), size, nullptr) != LIBDEFLATE_SUCCESS) {
          std::fprintf(stderr, "jarclone-limit: entry %zu does not decode\n", i);
          return 1;
        }
        bytes = decoded.data();
      }
      crc_mix ^= libdeflate_crc32(0, bytes, size);
      compressed_per_copy += libdeflate_deflate_compress(compressor, bytes, size, out.data(), out.size());
    }
  }
  if (durable) {
    std::vector<bench::FileToWrite> files;
    for (long k = 1; k <= count; ++k) {
      files.push_back({"copy-" + std::to_string(k) + ".jar", static_cast<std::size_t>(compressed_per_copy)});
    }
    if (!bench::write_durably(argv[3], files, file_bytes)) return 1;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  libdeflate_free_compressor(compressor);
  libdeflate_free_decompressor(decompressor);

  std::printf("%.6f\n%.6f\n%llu\n", elapsed.count(), cpu,
              static_cast<unsigned long long>(compressed_per_copy));
  std::fprintf(stderr, "%zu entries, crc mix %08x\n", entries.size(), static_cast<unsigned>(crc_mix));
  return 0;
}
