#pragma once

namespace cli {

// How jarclone-cli ends, as its help and its manual page list it. A signal
// that stops the run gives 128 + its number instead (platform::wait_for_stop).
enum class ExitStatus : int {
  Done = 0,    // every copy written; --help and --version printed
  Failed = 1,  // the run ended with an error, or standard output could not be written
  Usage = 2,   // the command line is wrong, or --name gives no usable name
};

inline int exit_code(ExitStatus status) { return static_cast<int>(status); }

}  // namespace cli
