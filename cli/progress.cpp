// Progress display on standard error; one line rewritten in place, cleared when the work ends.
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace blocklab::cli {
namespace {
// Nothing is drawn during the first second, and after that repaints come at most every 100 ms.
constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kRepaintTime = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::string label)
    : label_(std::move(label)), terminal_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

Progress::~Progress() { clear(); }

void Progress::clear() {
  if (!shown_) return;
  // "\r" returns to the left edge and "\033[K" erases to the line's end.
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
}

void Progress::update(double fraction) {
  if (!terminal_) return;
  const auto now = Clock::now();
  if (now - start_ < kQuietTime) return;
  // last_ starts at the clock's epoch, so the first update after the quiet second draws.
  if (now - last_ < kRepaintTime) return;
  if (fraction < 0.0) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  // The percentage truncates: 0.999 shows 99%.
  std::fprintf(stderr, "\r\033[K%s %3d%%", label_.c_str(), static_cast<int>(fraction * 100.0));
  std::fflush(stderr);
  shown_ = true;
  last_ = now;
}

}  // namespace blocklab::cli
