#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/copy_progress.h"

namespace cli {

// The batch's status messages as a terminal shows them: the messages that
// carry copies written (k of N, k >= 1) become one line that is drawn again in
// place from those numbers, with a bar, the copies per second and the time
// left, cut to the terminal's width; every other message prints as a line of
// its own, as on a pipe, after the progress line is wiped. The line is drawn
// again at most ten times a second. No message's words are read.
//
// It gives the bytes to write and keeps no clock or terminal of its own: the
// caller passes the time and the width.
class ProgressLine {
 public:
  // What to write for `message` and the progress it carries, set `now`
  // seconds into the run on a terminal `columns` wide (0 when it does not
  // say: 80 then). Empty when a copy count comes too soon after the last
  // drawing.
  std::string show(std::string_view message, std::optional<batch::CopyProgress> progress, double now,
                   int columns);
  // What clears the progress line, so that a line of another stream can
  // take its place; the next copy count draws it again at once.
  std::string wipe();
  // What ends a progress line that no message followed (a stopped batch): a
  // line end, so that the shell's prompt starts on a line of its own.
  std::string finish();

 private:
  // When the copies started (0 of N): the rate counts from there.
  std::optional<double> started_;
  std::optional<double> drawn_at_;
  // The columns of the progress line on screen, 0 when none is.
  std::size_t drawn_width_ = 0;
};

}  // namespace cli
