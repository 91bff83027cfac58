#include "midlet/suite_claims.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "midlet/attribute_lines.h"

namespace jar {
namespace {

// An attribute name made of a prefix, a number and a suffix.
struct NumberedName {
  std::string_view prefix;
  std::string_view suffix;
};

constexpr std::array<NumberedName, 3> kClaims{{
    {"Nokia-MIDlet-UID-", ""},
    {"MIDlet-Push-", ""},
    {"MicroEdition-Handler-", "-ID"},
}};

// The length of the attribute name and its colon when `line` begins with it.
std::size_t numbered_length(std::string_view line, const NumberedName& name) {
  if (!starts_with_any_case(line, name.prefix)) return 0;
  const std::size_t at = number_end(line, name.prefix.size());
  if (at == 0 || !starts_with_any_case(line.substr(at), name.suffix)) return 0;
  return with_colon(line, at + name.suffix.size());
}

// Whether `a` comes before `b` when letter case is not told apart.
bool ascii_case_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return ascii_lower(x) < ascii_lower(y);
  });
}

std::size_t claim_length(std::string_view line) {
  for (const NumberedName& name : kClaims) {
    if (std::size_t length = numbered_length(line, name)) return length;
  }
  return 0;
}

}  // namespace

bool is_suite_claim(std::string_view line) { return claim_length(line) > 0; }

void SuiteClaims::add(std::span<const std::uint8_t> text) {
  const AttributeLines lines =
      attribute_lines(without_utf8_mark({reinterpret_cast<const char*>(text.data()), text.size()}));
  for (const AttributeLine& line : lines) {
    const std::size_t length = claim_length(line.text);
    if (length == 0) continue;
    const std::string_view name = attribute_name(line.text, length);
    names_.push_back({text_.size(), name.size()});
    text_ += name;
  }
}

std::vector<std::string> SuiteClaims::take() && {
  const auto name = [this](std::size_t i) { return std::string_view(text_).substr(names_[i].at, names_[i].size); };
  // By attribute, the first spelling of each first: it alone is kept.
  std::vector<std::size_t> order(names_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&name](std::size_t a, std::size_t b) { return ascii_case_less(name(a), name(b)); });
  std::vector<bool> kept(names_.size(), false);
  for (std::size_t i = 0; i < order.size(); ++i) {
    kept[order[i]] = i == 0 || ascii_case_less(name(order[i - 1]), name(order[i]));
  }
  std::vector<std::string> found;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (kept[i]) found.emplace_back(name(i));
  }
  return found;
}

std::vector<std::string> suite_claims(std::span<const std::uint8_t> text) {
  SuiteClaims claims;
  claims.add(text);
  return std::move(claims).take();
}

}  // namespace jar
