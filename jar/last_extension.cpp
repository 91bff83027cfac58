/*
 * Cuts at the last dot; the result is a view into the caller's characters.
 */
#include "jar/last_extension.h"

namespace jar {

std::string_view without_last_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

}  // namespace jar
