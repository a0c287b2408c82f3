// A POSIX file descriptor that closes when it goes, and what a failed system call says.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace blocklab::support {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// What a failed system call says, after the step that failed ("open: Permission denied").
inline std::string system_detail(std::string_view step) {
  return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace blocklab::support
