#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "jar/write_copies.h"
#include "platform/folder.h"

// write_copies as a batch calls it, from two paths: the output folder opened
// and the source noted first; either failing is the call's error.
inline jar::Result<jar::CopiesEnd> write_copies_into(const std::string& source_path,
                                                     const std::string& output_folder, std::uint64_t count,
                                                     const jar::CopyHooks& hooks,
                                                     jar::EntryPrecompressor* ahead = nullptr,
                                                     const jar::CopyOptions& options = {},
                                                     std::span<const std::uint8_t> jad = {}) {
  auto folder = platform::Folder::open(output_folder);
  if (!folder) return jar::Error(jar::OsFailure{folder.error().code});
  jar::Result<jar::SourceJar> source = jar::SourceJar::note(source_path);
  if (!source) return source.error();
  return jar::write_copies(*source, *folder, count, hooks, ahead, options, jad);
}
