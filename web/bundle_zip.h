#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zip/byte_buffer.h"
#include "zip/utc_time.h"
#include "zip/zip_records.h"

namespace web {

// The one archive a page offers for download, holding every file of a batch
// stored as it is (a JAR is compressed already). It is written in pieces so
// that the files need not be held here: each file's local header comes out
// on its own, the caller puts the file's bytes after it, and finish() gives
// the central directory and end records that close the archive.
class BundleZip {
 public:
  // The local header of `name`, whose contents follow it in the archive.
  jar::ByteBuffer add(const std::string& name, std::span<const std::uint8_t> contents, const jar::UtcTime& mtime);
  jar::ByteBuffer finish() const;

 private:
  std::vector<jar::ZipEntryRecord> entries_;
  std::uint64_t size_ = 0;  // the archive's bytes so far
};

}  // namespace web
