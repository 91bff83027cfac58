/*
 * Finds the JAD path beside a JAR and loads a JAD into memory, refusing what cannot be rewritten.
 * read_jad() checks the kind of file first, then its size, then its leading bytes; each refusal
 * names the path, made valid UTF-8 for display.
 */
#include "copies/jad_file.h"

#include <string_view>

#include "copies/os_failure.h"
#include "midlet/copy_name.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "zip/utf8.h"

namespace jar {
namespace {

// Why a path that leads to no regular file is no JAD: nothing there, a link
// that leads nowhere, a folder, or something else that is no file.
Error not_a_jad_file(const std::string& path) {
  const std::string shown = to_valid_utf8(path);
  auto entry = platform::entry_status(path);
  if (!entry) return Error(Refusal{"JAD file not found: " + shown});
  if (entry->kind == platform::EntryKind::SymbolicLink) {
    // Looking up the target's identity tells a broken link from a working one; a link that does
    // lead somewhere, such as to a folder, gets the last message below.
    auto target = platform::file_id(path);
    if (!target) return Error(Refusal{"JAD file " + shown + " is a link that leads nowhere: " + os_failure(target.error()).text()});
  }
  if (entry->kind == platform::EntryKind::Folder) return Error(Refusal{"JAD file " + shown + " is a folder, not a file"});
  return Error(Refusal{"JAD file " + shown + " is not a file"});
}

}  // namespace

std::string jad_path_of(const std::string& jar_path) {
  // For "games/a.jar" the name is 5 of 11 characters, so the first 6, "games/", are kept and "a"
  // and ".jad" follow.
  const std::string name = platform::file_name_of(jar_path);
  return jar_path.substr(0, jar_path.size() - name.size()) + std::string(without_last_extension(name)) +
         ".jad";
}

Result<std::vector<std::uint8_t>> read_jad(const std::string& path) {
  if (!platform::is_regular_file(path)) return not_a_jad_file(path);
  auto cannot_read = [&path](platform::OsError error) {
    return Error(Refusal{"cannot read JAD file " + to_valid_utf8(path) + ": " +
                         os_failure(error).text()});
  };
  auto file = platform::File::open_read(path);
  if (!file) return cannot_read(file.error());
  auto size = file->size();
  if (!size) return cannot_read(size.error());
  // Checked before the buffer is allocated, so a huge file costs no memory; a file of exactly
  // kLargestJad bytes is accepted.
  if (size.value() > kLargestJad) {
    return Error(Refusal{"JAD file " + to_valid_utf8(path) + " is larger than 1 MiB; a JAD holds a few lines"});
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.value()));
  auto read = file->read_at(0, bytes);
  if (!read) return cannot_read(read.error());
  // Fewer bytes than the size promised may arrive, and the unread tail would otherwise stay as
  // zeros.
  bytes.resize(read.value());
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // These are the UTF-16 byte order marks, little-endian first; an empty file matches neither and
  // is returned empty.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return Error(Refusal{"JAD file " + to_valid_utf8(path) +
                         " is UTF-16; only UTF-8 and other ASCII-based encodings can be "
                         "rewritten"});
  }
  return bytes;
}

}  // namespace jar
