// Progress of long work on standard error: shown only when standard error is a terminal and the
// work has already taken more than a second, so pipes, files and quick runs see nothing.
#pragma once

#include <chrono>
#include <string>

namespace blocklab::cli {

class Progress {
 public:
  explicit Progress(std::string label);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // fraction of the whole work done, 0 to 1; cheap to call often.
  void update(double fraction);
  // Erases the line, if shown, so that other output starts at the left edge; the next update
  // shows it again.
  void clear();
  // A new label for the steps that follow (e.g. the transform being run).
  void set_label(std::string label) { label_ = std::move(label); }

 private:
  using Clock = std::chrono::steady_clock;
  std::string label_;
  bool terminal_;
  bool shown_ = false;
  Clock::time_point start_, last_;
};

}  // namespace blocklab::cli
