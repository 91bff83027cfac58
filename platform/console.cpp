#include "platform/console.h"

namespace platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void write_text(std::FILE* stream, std::string_view text) {
  // A short write sets the stream's error flag, which the caller reads after
  // its fflush; the count itself adds nothing to that.
  (void)std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace platform
