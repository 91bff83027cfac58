#pragma once

#include <string>
#include <vector>

#include "result/result.h"

namespace batch {

// Why find_source_jar found no source. The user reads texts::kSourceMissing
// for both.
enum class SourceMissing {
  NoCandidate,      // no candidate names a regular file
  NoWorkingFolder,  // the OS cannot tell the working folder, so there is no candidate
};

// The full path of the source JAR named by `file_name` in the current working
// folder: the name as typed; else, when it does not end in ".jar" (a
// case-sensitive test), the name plus ".jar"; else the name without every
// trailing ".jar". The first candidate that is a regular file wins.
Result<std::string, SourceMissing> find_source_jar(const std::string& file_name);

// The names find_source_jar tries in the working folder, in its order.
std::vector<std::string> source_candidates(const std::string& file_name);

}  // namespace batch
