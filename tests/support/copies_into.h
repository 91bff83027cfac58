/*
 * Turns two path strings into the opened folder and noted source that jar::write_copies takes, so
 * a caller needs to prepare neither; the template does the opening and passes on whatever its
 * callable returns.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "copies/os_failure.h"
#include "copies/write_copies.h"
#include "platform/folder.h"

// Runs `write` as a batch calls write_copies, from two paths: the output
// folder opened and the source noted first; either failing is the call's
// error.
template <class Write>
jar::Result<jar::CopiesEnd> with_folder_and_source(const std::string& source_path,
                                                   const std::string& output_folder, Write write) {
  // With both paths bad, the folder's error is the one returned, and the source is never noted.
  auto folder = platform::Folder::open(output_folder);
  if (!folder) return jar::os_failure(folder.error());
  jar::Result<jar::SourceJar> source = jar::SourceJar::note(source_path);
  if (!source) return source.error();
  // Both objects are locals here, so `write` must not keep references to them past its return.
  return write(*source, *folder);
}

inline jar::Result<jar::CopiesEnd> write_copies_into(const std::string& source_path,
                                                     const std::string& output_folder, std::uint64_t count,
                                                     const jar::CopyHooks& hooks, const jar::CopyOptions& options = {},
                                                     std::span<const std::uint8_t> jad = {}) {
  // Capturing by reference is enough, as the lambda runs before this call returns.
  return with_folder_and_source(source_path, output_folder, [&](const jar::SourceJar& source,
                                                                const platform::Folder& folder) {
    return jar::write_copies(source, folder, count, hooks, options, jad);
  });
}
