#pragma once

#include <string>
#include <string_view>

namespace jar {

// A MIDlet-Jar-URL value with its last path segment replaced by `file_name`,
// which is percent-encoded where a URL path cannot hold it as it is. An
// absolute URL keeps its scheme, host and folders, a relative one its
// folders; a query or fragment stays behind the new segment. A URL with a
// host but no path gets "/" and the name.
std::string with_jar_file_name(std::string_view url, std::string_view file_name);

}  // namespace jar
