// The least a batch must spend on the disk: the copies' files, of the sizes
// given, written as jarclone-cli writes its copies (see durable_files.h) with
// no compression or archive work at all. The bytes are made before the clock
// starts.
//
//   jarclone-disk-floor OUT STEM SIZE...
//
// Writes OUT/STEM-1.jar of the first SIZE bytes, OUT/STEM-2.jar of the
// second, and so on. Prints the wall seconds from the first file made to the
// folder flushed, the CPU seconds they took, the bytes written, and how the
// files were staged ("unnamed" or "temporary-name").

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "durable_files.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: jarclone-disk-floor OUT STEM SIZE...\n");
    return 2;
  }
  std::vector<bench::FileToWrite> files;
  std::size_t largest = 0;
  unsigned long long total = 0;
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const unsigned long long size = std::strtoull(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0') {
      std::fprintf(stderr, "jarclone-disk-floor: bad size %s\n", argv[i]);
      return 2;
    }
    files.push_back({std::string(argv[2]) + "-" + std::to_string(i - 2) + ".jar", static_cast<std::size_t>(size)});
    largest = std::max(largest, static_cast<std::size_t>(size));
    total += size;
  }
  const std::vector<std::uint8_t> bytes = bench::incompressible_bytes(largest);

  const std::clock_t cpu_start = std::clock();
  const auto start = std::chrono::steady_clock::now();
  const auto staging = bench::write_durably(argv[1], files, bytes);
  if (!staging) return 1;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;

  std::printf("%.6f\n%.6f\n%llu\n%s\n", elapsed.count(), cpu, total, bench::staging_text(*staging));
  return 0;
}
