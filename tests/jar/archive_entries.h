#pragma once

// The entries of an archive file as our reader decodes them, for tests that
// compare a copy's entries with what they should be.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "copies/file_source.h"
#include "platform/file.h"
#include "zip/zip_reader.h"

namespace archive_entries {

struct NamedEntry {
  std::string name;
  std::vector<std::uint8_t> contents;
  bool operator==(const NamedEntry&) const = default;
};

// Every entry in central-directory order; a failure to open or read is a test
// failure and ends the list there.
inline std::vector<NamedEntry> entries_of(const std::string& path) {
  std::vector<NamedEntry> out;
  auto file = platform::File::open_read(path);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  jar::Result<jar::ZipReader> reader = jar::ZipReader::open(jar::file_source(std::move(file).value()));
  if (!reader) {
    ADD_FAILURE() << path << ": " << reader.error().text();
    return out;
  }
  for (std::size_t i = 0; i < reader->size(); ++i) {
    jar::Result<std::vector<std::uint8_t>> contents = reader->read(i);
    if (!contents) {
      ADD_FAILURE() << path << ", entry " << i << ": " << contents.error().text();
      return out;
    }
    out.push_back({reader->entry(i).name, std::move(contents).value()});
  }
  return out;
}

}  // namespace archive_entries
