/*
 * Rethrows the exception in hand so that typed handlers can turn it into an Error. One must be
 * being handled: a bare throw without it ends the program.
 */
#include "copies/caught_error.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "copies/os_failure.h"

namespace jar {

Error caught_error() noexcept {
  try {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      return Error(OutOfMemory{});
    } catch (const std::length_error&) {
      // std::length_error is also a std::exception, so its handler must stand before that one.
      return Error(OutOfMemory{});
    } catch (const std::system_error& error) {
      return os_failure(platform::OsError{error.code().value()});
    } catch (const std::exception& error) {
      return Error(Refusal{error.what()});
    } catch (...) {
      return Error(Refusal{"unexpected failure"});
    }
  } catch (...) {
    // Even the words could not be had.
    return Error(OutOfMemory{});
  }
}

}  // namespace jar
