#pragma once

#include <string>
#include <vector>

#include "platform/os_error.h"
#include "result/result.h"

namespace platform {

// The names in the open folder `fd`, "." and ".." left out; takes the
// descriptor and closes it, whatever happens. The POSIX side's one folder
// listing, for a path and for an open Folder alike.
Result<std::vector<std::string>, OsError> names_in_folder(int fd);

}  // namespace platform
