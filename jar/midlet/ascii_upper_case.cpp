#include "midlet/ascii_upper_case.h"

#include <array>
#include <string_view>

namespace jar {
namespace {

struct Mapping {
  char32_t code_point;
  std::string_view upper;
};

// From Unicode's SpecialCasing.txt and UnicodeData.txt; a test checks every
// code point against Python's str.upper.
constexpr std::array<Mapping, 10> kNonAscii{{
    {U'\u00DF', "SS"},   // sharp s
    {U'\u0131', "I"},    // dotless i
    {U'\u017F', "S"},    // long s
    {U'\uFB00', "FF"},   // the Latin ligatures
    {U'\uFB01', "FI"},
    {U'\uFB02', "FL"},
    {U'\uFB03', "FFI"},
    {U'\uFB04', "FFL"},
    {U'\uFB05', "ST"},
    {U'\uFB06', "ST"},
}};

constexpr std::string_view kAsciiUpper =
    std::string_view("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                     "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"
                     " !\"#$%&'()*+,-./0123456789:;<=>?"
                     "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
                     "`ABCDEFGHIJKLMNOPQRSTUVWXYZ{|}~\x7F",
                     128);

}  // namespace

std::optional<std::string_view> ascii_upper_case(char32_t code_point) {
  if (code_point < 0x80) return kAsciiUpper.substr(code_point, 1);
  for (const Mapping& mapping : kNonAscii) {
    if (mapping.code_point == code_point) return mapping.upper;
  }
  return std::nullopt;
}

}  // namespace jar
