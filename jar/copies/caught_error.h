#pragma once

#include "zip/error.h"

namespace jar {

// The exception being handled as the error value that ends the work: called
// in a `catch (...)` at a thread's edge, where nobody is left to throw to.
// Memory that cannot be had (std::bad_alloc, std::length_error) is
// OutOfMemory; a system call's failure its OS failure; anything else a
// refusal in its own words. Never throws.
Error caught_error() noexcept;

}  // namespace jar
