#include "cli/display_width.h"

#include <unistr.h>
#include <uniwidth.h>

namespace cli {
namespace {

struct Character {
  std::size_t bytes;
  std::size_t columns;
};

Character first_character(std::string_view text) {
  ucs4_t code = 0;
  const int bytes = u8_mbtouc(&code, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // An ill-formed byte decodes to U+FFFD, which takes one column.
  const int columns = uc_width(code, "UTF-8");
  return {static_cast<std::size_t>(bytes > 0 ? bytes : 1),
          static_cast<std::size_t>(columns > 0 ? columns : 0)};
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t columns = 0;
  while (!text.empty()) {
    const Character c = first_character(text);
    columns += c.columns;
    text.remove_prefix(c.bytes);
  }
  return columns;
}

std::string_view fit_width(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  std::size_t taken = 0;
  while (taken < text.size()) {
    const Character c = first_character(text.substr(taken));
    if (used + c.columns > columns) break;
    used += c.columns;
    taken += c.bytes;
  }
  return text.substr(0, taken);
}

}  // namespace cli
