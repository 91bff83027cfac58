#include "midlet/jar_url.h"

#include <algorithm>
#include <cstdio>

namespace jar {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters a path segment holds as they are: unreserved, sub-delims,
// ":" and "@".
bool is_segment_char(char c) {
  return is_alpha(c) || is_digit(c) || std::string_view("-._~!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

std::string percent_encoded(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (is_segment_char(c)) {
      out += c;
      continue;
    }
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
    out += escaped;
  }
  return out;
}

// The length of "scheme:" at the start, or 0 when the URL is relative.
std::size_t scheme_length(std::string_view url) {
  if (url.empty() || !is_alpha(url[0])) return 0;
  std::size_t at = 1;
  while (at < url.size() && (is_alpha(url[at]) || is_digit(url[at]) || url[at] == '+' ||
                             url[at] == '-' || url[at] == '.')) {
    ++at;
  }
  return at < url.size() && url[at] == ':' ? at + 1 : 0;
}

}  // namespace

std::string with_jar_file_name(std::string_view url, std::string_view file_name) {
  const std::size_t path_end = std::min(url.find('?'), url.find('#'));
  const std::string_view head = url.substr(0, path_end);
  const std::string_view tail = path_end == std::string_view::npos ? "" : url.substr(path_end);

  std::size_t path_start = scheme_length(head);
  if (head.substr(path_start).starts_with("//")) {
    path_start = head.find('/', path_start + 2);
    // A host alone: the file goes at the root of its path.
    if (path_start == std::string_view::npos) {
      return std::string(head) + "/" + percent_encoded(file_name) + std::string(tail);
    }
  }
  const std::size_t slash = head.rfind('/');
  const std::size_t segment =
      slash == std::string_view::npos || slash < path_start ? path_start : slash + 1;
  return std::string(head.substr(0, segment)) + percent_encoded(file_name) + std::string(tail);
}

}  // namespace jar
