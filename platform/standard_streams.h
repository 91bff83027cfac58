#pragma once

namespace platform {

// Makes sure that standard input, output and error are open, each on the
// null device where it was closed, so that nothing the program opens later
// takes their place: a descriptor opened as 0, 1 or 2 would take the
// program's input or receive its output. Called first thing by both programs;
// a stream that cannot be opened stays closed.
void open_standard_streams();

}  // namespace platform
