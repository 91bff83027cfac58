#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace batch {

// An entry of the output folder that the folder finds under a copy's name:
// "<stem>-<k>.jar", or its JAD "<stem>-<k>.jad".
struct CopyEntry {
  std::uint64_t k;
  bool jad;
  // The copy's own name, by which the batch reaches the entry.
  std::string name;
  // The entry's name as the folder lists it: the copy's own name, or where
  // the folder ignores letter case (FAT, exFAT, NTFS, APFS) the spelling it
  // was given, e.g. "snake-1.jar" for "Snake-1.jar".
  std::string listed;

  bool operator==(const CopyEntry&) const = default;
};

// Every copy name of the stem, of any k, that the folder finds an entry
// under, in the order of k, each JAR before its JAD. `names` is the folder's
// listing; `found` looks a name up through the folder itself, so that the
// folder's own rules say which listed entry a copy's name reaches. Only a
// listed name that ends "-<k>.jar" or "-<k>.jad", in any letter case, can be
// one; a copy's name that is not listed is looked up once for all the
// listed names that may be it, so the lookups are at most one per name.
std::vector<CopyEntry> copy_entries(const std::vector<std::string>& names, const std::string& stem,
                                    const std::function<bool(const std::string&)>& found);

}  // namespace batch
