/*
 * Copies a message byte by byte, replacing control characters with printable escapes: a letter
 * where C has one, else three octal digits.
 */
#include "cli/terminal_text.h"

namespace cli {
namespace {

// UTF-8 of U+0080 to U+009F: 0xC2 and a byte of 0x80 to 0x9F.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1Last = 0x9F;

char short_escape(unsigned char byte) {
  switch (byte) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\v': return 'v';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return 0;
  }
}

// The octal digits are the byte's top two bits, then three, then three: 0x7F gives 1, 7, 7 and so
// "\177".
void put_escaped(std::string& out, unsigned char byte) {
  out += '\\';
  if (char letter = short_escape(byte)) {
    out += letter;
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string terminal_text(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if (byte < 0x20 || byte == 0x7F) {
      put_escaped(out, byte);
    } else if (byte == kC1Lead && i + 1 < message.size() &&
               static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(message[i + 1]) <= kC1Last) {
      put_escaped(out, byte);
      put_escaped(out, static_cast<unsigned char>(message[++i]));
    } else {
      out += message[i];
    }
  }
  return out;
}

}  // namespace cli
