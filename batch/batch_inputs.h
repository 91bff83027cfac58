#pragma once

#include <string>

#include "midlet/copy_naming.h"

namespace batch {

// What a front end gives to start a batch: the three texts of the window's
// inputs, exactly as typed, and what the command line may ask beyond them
// (the window leaves the options off). The window reads them from its inputs
// on each press; the command line from its arguments.
struct BatchInputs {
  std::string file_name;
  std::string output_folder;
  std::string count_text;
  jar::CopyOptions options{};
};

}  // namespace batch
