// Files written the way jarclone-cli writes its copies, for the floors that
// bench/run measures it against: each file made without a name where the
// folder allows it (else under a hidden temporary name), written in one go,
// flushed, given a hidden name and renamed to its own; the folder flushed once
// after the last one.

#ifndef JARCLONE_BENCH_DURABLE_FILES_H
#define JARCLONE_BENCH_DURABLE_FILES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bench {

struct FileToWrite {
  std::string name;
  std::size_t size;
};

// How the files were made before they took their names.
enum class Staging { Unnamed, TemporaryName };

const char* staging_text(Staging staging);

// `size` bytes that no file system's own compression shrinks, as a copy's
// compressed entries are not shrunk; made before a clock starts.
std::vector<std::uint8_t> incompressible_bytes(std::size_t size);

// Writes each file from the start of `bytes` (at least as long as the largest
// file) into the folder `out`. Nothing on any failure, which it reports on
// stderr.
std::optional<Staging> write_durably(const char* out, const std::vector<FileToWrite>& files,
                                     std::span<const std::uint8_t> bytes);

}  // namespace bench

#endif
