#pragma once

#include <string_view>

namespace jar {

// A file name without its last extension: "my.game.jar" gives "my.game"; a
// name without a "." or whose only "." leads ("game", ".jar") stays whole.
std::string_view without_last_extension(std::string_view file_name);

}  // namespace jar
