/*
 * Writes benchmark files through one open folder descriptor: a file's bytes are written and
 * flushed while it has no name or a hidden one, and only then renamed to the target name, so that
 * name never stands for half-written data. write_durably chooses between write_unnamed and
 * write_named for each file; both rely on fill and under_hidden_name and draw names from the same
 * generator. The folder is flushed after the last rename, so that the new names reach the disk
 * too. The first failure ends the run, and files already renamed stay.
 */
#include "durable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace bench {
namespace {

// The descriptors closed however a step ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Forgets the descriptor before closing it, so that the destructor cannot close the same number
  // again, even when this close reports an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Returns false so that callers can write `step || failed(...)`. It reads errno, so no other call
// may come between the failing step and this one.
bool failed(const char* step, const std::string& name) {
  std::fprintf(stderr, "jarclone bench: %s %s: %s\n", step, name.c_str(), std::strerror(errno));
  return false;
}

// A hidden name of nine bytes, as the copies take while they are staged.
std::string hidden_name(std::mt19937& random) {
  char name[16];
  std::snprintf(name, sizeof name, ".%08x", static_cast<unsigned>(random()));
  return name;
}

bool fill(int fd, std::span<const std::uint8_t> bytes, const std::string& name) {
  // A write may take fewer bytes than asked: if 4 of 10 are taken, the next call gets the
  // remaining 6. An interrupted write is repeated.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed("write", name);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return ::fsync(fd) == 0 || failed("fsync", name);
}

// Tries fresh hidden names until `make` does not find one taken; the name
// made, or nothing.
template <class Make>
std::optional<std::string> under_hidden_name(std::mt19937& random, Make make) {
  // `make` must leave errno as its failing call set it: only EEXIST earns another name, up to 64
  // tries.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = hidden_name(random);
    if (make(name)) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool write_unnamed(int folder, Descriptor& file, const FileToWrite& target, std::span<const std::uint8_t> bytes,
                   std::mt19937& random) {
  if (!fill(file.get(), bytes.first(target.size), target.name)) return false;
  // The file has no path of its own, so it is linked through its descriptor's entry in /proc,
  // which works only while the descriptor is open.
  const std::string from = "/proc/self/fd/" + std::to_string(file.get());
  const auto hidden = under_hidden_name(random, [&](const std::string& name) {
    return ::linkat(AT_FDCWD, from.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
  if (!hidden) return failed("link", target.name);
  if (!file.close()) return failed("close", target.name);
  // linkat refuses a name that exists, while a rename replaces it; hence the detour through the
  // hidden name.
  return ::renameat(folder, hidden->c_str(), folder, target.name.c_str()) == 0 || failed("rename", target.name);
}

bool write_named(int folder, const FileToWrite& target, std::span<const std::uint8_t> bytes, std::mt19937& random) {
  int fd = -1;
  const auto hidden = under_hidden_name(random, [&](const std::string& name) {
    fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0;
  });
  if (!hidden) return failed("create", target.name);
  Descriptor file(fd);
  if (!fill(file.get(), bytes.first(target.size), target.name)) return false;
  if (!file.close()) return failed("close", target.name);
  return ::renameat(folder, hidden->c_str(), folder, target.name.c_str()) == 0 || failed("rename", target.name);
}

}  // namespace

const char* staging_text(Staging staging) {
  return staging == Staging::Unnamed ? "unnamed" : "temporary-name";
}

std::vector<std::uint8_t> incompressible_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The fixed seed gives the same bytes on every run.
  std::mt19937_64 random(20240601);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random();
    // The last word is cut to fit: a size of 20 takes 8, 8 and 4 bytes.
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

std::optional<Staging> write_durably(const char* out, const std::vector<FileToWrite>& files,
                                     std::span<const std::uint8_t> bytes) {
  Descriptor folder(::open(out, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    failed("open", out);
    return std::nullopt;
  }
  std::mt19937 random(std::random_device{}());
  Staging staging = Staging::Unnamed;
  for (const FileToWrite& target : files) {
    if (target.size > bytes.size()) {
      std::fprintf(stderr, "jarclone bench: %s is larger than the bytes given\n", target.name.c_str());
      return std::nullopt;
    }
    // Tried for every file, as the copies try it.
    Descriptor unnamed(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    bool ok;
    if (unnamed.get() >= 0) {
      ok = write_unnamed(folder.get(), unnamed, target, bytes, random);
    } else if (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL) {
      // One file staged this way sets the answer for the whole run.
      staging = Staging::TemporaryName;
      ok = write_named(folder.get(), target, bytes, random);
    } else {
      ok = failed("create", target.name);
    }
    if (!ok) return std::nullopt;
  }
  if (::fsync(folder.get()) != 0) {
    failed("fsync", out);
    return std::nullopt;
  }
  return staging;
}

}  // namespace bench
