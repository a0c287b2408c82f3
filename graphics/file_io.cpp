// POSIX file access: open/read/write/fsync/rename, so that every failure is seen where it happens.
#include "graphics/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "graphics/errors.h"

namespace blocklab::graphics {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

template <class Buffer>
Buffer read_whole(const std::string& path, std::string_view too_large) {
  const auto cannot = [&]() { fail(format_text(text::kCannotOpen, path)); };
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) cannot();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) cannot();
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) fail(too_large);
  // Read straight into the vector, one byte more than the file's size so that a file that grew
  // while being read is noticed; then go on in steps until the end.
  Buffer bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > kMaxFileBytes) fail(too_large);  // it grew while being read
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, kMaxFileBytes + 1));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) cannot();
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > kMaxFileBytes) fail(too_large);
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path, std::string_view too_large) {
  return read_whole<std::vector<std::uint8_t>>(path, too_large);
}

FileBuffer read_file_buffer(const std::string& path, std::string_view too_large) {
  return read_whole<FileBuffer>(path, too_large);
}

void write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const auto cannot = [&]() { fail(format_text(text::kCannotCreate, path)); };
  // Through a symbolic link the file it names is replaced, not the link.
  std::string target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) cannot();
    target = resolved.string();
  }
  const auto slash = target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) cannot();
  std::string temp = folder + "." + base + ".XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) cannot();
  bool ok = true;
  // mkstemp makes the file private; a saved picture keeps the permissions of the file it
  // replaces, or gets the usual ones.
  mode_t mode = 0;
  if (struct stat old{}; ::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ok = ::fchmod(fd.get(), mode) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    cannot();
  }
}

}  // namespace blocklab::graphics
