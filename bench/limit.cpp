// The pure work one copy must do, without any archive around it: every entry's
// bytes compressed with libdeflate at level 6 and summed with CRC-32, repeated
// once per copy. The entries come from a folder (an unzipped source), read
// once before the clock starts, so the figure is the floor that a copy of the
// same entries cannot beat on one core.
//
//   jarclone-limit FOLDER COUNT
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: jarclone-limit FOLDER COUNT\n");
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  if (count <= 0) {
    std::fprintf(stderr, "jarclone-limit: bad count %s\n", argv[2]);
    return 2;
  }
  const auto entries = read_entries(argv[1]);

  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  if (compressor == nullptr) {
    std::fprintf(stderr, "jarclone-limit: cannot allocate the compressor\n");
    return 1;
  }
  std::size_t largest = 0;
  for (const auto& entry : entries) largest = std::max(largest, entry.size());
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, largest));

  std::uint64_t compressed_per_copy = 0;
  std::uint32_t crc_mix = 0;  // consumed below so the CRC loop cannot be dropped
  const std::clock_t cpu_start = std::clock();
  const auto start = std::chrono::steady_clock::now();
  for (long copy = 0; copy < count; ++copy) {
    compressed_per_copy = 0;
    for (const auto& entry : entries) {
      crc_mix ^= libdeflate_crc32(0, entry.data(), entry.size());
      compressed_per_copy +=
          libdeflate_deflate_compress(compressor, entry.data(), entry.size(), out.data(), out.size());
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  libdeflate_free_compressor(compressor);

  std::printf("%.6f\n%.6f\n%llu\n", elapsed.count(), cpu,
              static_cast<unsigned long long>(compressed_per_copy));
  std::fprintf(stderr, "%zu entries, crc mix %08x\n", entries.size(), static_cast<unsigned>(crc_mix));
  return 0;
}
