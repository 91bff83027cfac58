#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "batch/batch_texts.h"
#include "cli/display_width.h"

namespace cli {
namespace {

// At most ten drawings a second: a million tiny copies must not spend their
// time printing.
constexpr double kRedrawSeconds = 0.1;
constexpr int kDefaultColumns = 80;
// The bar's inside: narrower is no use, wider only stretches the line.
constexpr std::size_t kBarMin = 10;
constexpr std::size_t kBarMax = 30;
// "999 file/s" and "còn 59:59".
constexpr std::size_t kRateColumns = 10;
constexpr std::size_t kTimeLeftColumns = 9;
// Time left beyond this shows as ">99:59:59".
constexpr double kLongestLeft = 100.0 * 3600 - 1;

std::string bar(batch::CopyProgress count, std::size_t inside) {
  std::size_t filled = inside;
  if (count.written < count.total) {
    filled = static_cast<std::size_t>(static_cast<long double>(count.written) * inside / count.total);
  }
  return "[" + std::string(filled, '#') + std::string(inside - filled, '-') + "]";
}

// Copies per second the Vietnamese way, a decimal comma below ten.
std::string rate_text(std::optional<double> rate) {
  if (!rate) return "-- file/s";
  char text[32];
  if (*rate < 10) {
    std::snprintf(text, sizeof text, "%.1f file/s", *rate);
    if (char* dot = std::strchr(text, '.')) *dot = ',';
  } else {
    std::snprintf(text, sizeof text, "%.0f file/s", *rate);
  }
  return text;
}

std::string time_left_text(batch::CopyProgress count, std::optional<double> rate) {
  if (count.written >= count.total) return "còn 00:00";
  if (!rate || *rate <= 0) return "còn --:--";
  const double seconds = std::ceil(static_cast<double>(count.total - count.written) / *rate);
  if (seconds > kLongestLeft) return "còn >99:59:59";
  const auto whole = static_cast<unsigned long>(seconds);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "còn %lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "còn %02lu:%02lu", whole / 60, whole % 60);
  }
  return text;
}

// Text padded with spaces before it to a width.
std::string right_aligned(const std::string& text, std::size_t width) {
  const std::size_t has = display_width(text);
  return has >= width ? text : std::string(width - has, ' ') + text;
}

// The fullest layout that fits `room` columns: the count, the bar, the rate
// and the time left; without the rate; without the bar; the count and the
// time left; the count alone; "k/N" without the words; else k alone. A
// number is never cut: k stands whole even where it does not fit. The count takes the room of
// "N/N" and the rate that of "999 file/s", so that the bar keeps its place
// and its length while the numbers change.
std::string layout(batch::CopyProgress count, std::optional<double> rate, std::size_t room) {
  const std::string k = std::to_string(count.written);
  const std::string n = std::to_string(count.total);
  const std::string counted = batch::texts::copies_written(count.written, count.total);
  const std::string padded = counted + std::string(n.size() - std::min(k.size(), n.size()), ' ');
  const std::string per_second = right_aligned(rate_text(rate), kRateColumns);
  const std::string left = time_left_text(count, rate);
  // The time left ends the line: it may grow without moving anything.
  const std::size_t left_width = std::max(display_width(left), kTimeLeftColumns);
  struct Choice {
    bool bar;
    bool rate;
    bool time_left;
  };
  for (Choice choice : {Choice{true, true, true}, Choice{true, false, true},
                        Choice{false, true, true}, Choice{false, false, true}}) {
    std::size_t width = display_width(padded);
    if (choice.rate) width += 1 + display_width(per_second);
    if (choice.time_left) width += 1 + left_width;
    std::string line = padded;
    if (choice.bar) {
      // The bar, its brackets and the space before it.
      if (width + 3 + kBarMin > room) continue;
      line += " " + bar(count, std::min(kBarMax, room - width - 3));
    } else if (width > room) {
      continue;
    }
    if (choice.rate) line += " " + per_second;
    if (choice.time_left) line += " " + left;
    return line;
  }
  const std::string numbers = k + "/" + n;
  if (display_width(counted) <= room) return counted;
  if (numbers.size() <= room) return numbers;
  return k;
}

}  // namespace

std::string ProgressLine::show(std::string_view message, std::optional<batch::CopyProgress> progress, double now,
                               int columns) {
  if (progress && progress->written > 0) {
    if (drawn_at_ && now - *drawn_at_ < kRedrawSeconds) return {};
    drawn_at_ = now;
    std::optional<double> rate;
    if (started_ && now > *started_) rate = static_cast<double>(progress->written) / (now - *started_);
    // One column stays free: a line that fills the last one leaves the
    // cursor waiting to wrap on some terminals.
    const int width_of_terminal = columns > 0 ? columns : kDefaultColumns;
    const auto room = static_cast<std::size_t>(std::max(width_of_terminal - 1, 1));
    const std::string line = layout(*progress, rate, room);
    const std::size_t width = display_width(line);
    std::string out = "\r" + line;
    if (drawn_width_ > width) out += std::string(drawn_width_ - width, ' ');
    drawn_width_ = std::max(width, drawn_width_);
    return out;
  }
  std::string out = wipe();
  if (progress) started_ = now;
  out += message;
  out += '\n';
  return out;
}

std::string ProgressLine::wipe() {
  std::string out;
  if (drawn_width_ > 0) out = "\r" + std::string(drawn_width_, ' ') + "\r";
  drawn_width_ = 0;
  drawn_at_.reset();
  return out;
}

std::string ProgressLine::finish() {
  if (drawn_width_ == 0) return {};
  drawn_width_ = 0;
  return "\n";
}

}  // namespace cli
