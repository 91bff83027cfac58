/*
 * Pairs the code of a failed call with its text.
 */
#include "copies/os_failure.h"

namespace jar {

Error os_failure(platform::OsError error) { return Error(OsFailure{error.code, platform::os_error_text(error.code)}); }

}  // namespace jar
