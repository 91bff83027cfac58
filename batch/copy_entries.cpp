#include "batch/copy_entries.h"

#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "midlet/copy_name.h"

namespace batch {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_but_for_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Which copy name a listed name may be: its k, and whether a JAD. Case-
// insensitive folders fold the stem and the extension, never the digits or
// the "-" (no letter case folds to them), so the digits are read as they are.
std::optional<std::pair<std::uint64_t, bool>> copy_key(std::string_view name) {
  constexpr std::size_t kExtension = 4;
  if (name.size() <= kExtension) return std::nullopt;
  const std::string_view extension = name.substr(name.size() - kExtension);
  const bool jad = equal_but_for_ascii_case(extension, ".jad");
  if (!jad && !equal_but_for_ascii_case(extension, ".jar")) return std::nullopt;
  name.remove_suffix(kExtension);
  const std::size_t dash = name.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(dash + 1);
  // Written as copy_name writes k: no sign, no leading zero.
  if (digits.empty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
  std::uint64_t k = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return std::pair{k, jad};
}

}  // namespace

std::vector<CopyEntry> copy_entries(const std::vector<std::string>& names, const std::string& stem,
                                    const std::function<bool(const std::string&)>& found) {
  const std::unordered_set<std::string_view> listed(names.begin(), names.end());
  // Each copy name once, with the listed names that may reach its entry.
  std::map<std::pair<std::uint64_t, bool>, std::vector<const std::string*>> spellings;
  for (const std::string& name : names) {
    if (auto key = copy_key(name)) spellings[*key].push_back(&name);
  }
  std::vector<CopyEntry> entries;
  for (const auto& [key, candidates] : spellings) {
    const auto [k, jad] = key;
    std::string own = jar::copy_name(stem, k) + (jad ? ".jad" : ".jar");
    if (listed.contains(own)) {
      entries.push_back(CopyEntry{k, jad, own, own});
      continue;
    }
    // Not listed as it is spelled: a folder that ignores letter case finds
    // it under another spelling, one of the candidates; a folder that keeps
    // case apart finds nothing.
    if (!found(own)) continue;
    std::string shown = own;
    if (candidates.size() == 1) shown = *candidates.front();
    for (const std::string* candidate : candidates) {
      if (equal_but_for_ascii_case(*candidate, own)) shown = *candidate;
    }
    entries.push_back(CopyEntry{k, jad, std::move(own), std::move(shown)});
  }
  return entries;
}

}  // namespace batch
