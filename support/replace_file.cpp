// POSIX file access: open/write/fsync/link/rename, so that every failure is seen where it
// happens. New content goes to an O_TMPFILE file, which has no name until it is complete, so a
// process killed while writing leaves nothing; it is then linked under a hidden name and renamed
// over the target (rename replaces a name atomically, link cannot).
#include "support/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <random>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include "support/fd.h"

namespace blocklab::support {
namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a write to path lands on: path itself, or, through symbolic links, the name the last
// link gives, whether or not a file has that name yet.
bool resolve_links(std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::array<char, PATH_MAX> link{};
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return false;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    target = to.front() == '/' ? to : folder_of(target) + to;
  }
  return false;  // a loop of links, as open reports ELOOP
}

// A file descriptor's writes, buffered, with the first failure kept (errno is left as it was).
class FdWriter : public std::streambuf {
 public:
  explicit FdWriter(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  bool ok() const { return ok_; }

 protected:
  int_type overflow(int_type c) override {
    if (!flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n < static_cast<std::streamsize>(buffer_.size()) / 2) return std::streambuf::xsputn(s, n);
    // Large blocks skip the buffer.
    if (!flush() || !write_all(s, static_cast<std::size_t>(n))) return 0;
    return n;
  }
  int sync() override { return flush() ? 0 : -1; }

 private:
  bool flush() {
    const auto n = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return write_all(buffer_.data(), n);
  }
  bool write_all(const char* p, std::size_t n) {
    while (ok_ && n > 0) {
      const ssize_t done = ::write(fd_, p, n);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        ok_ = false;
      } else {
        p += done;
        n -= static_cast<std::size_t>(done);
      }
    }
    return ok_;
  }

  int fd_;
  bool ok_ = true;
  std::array<char, 1 << 16> buffer_;
};

// The new content of target while it is written: an unnamed file in target's folder, or where
// the file system has none, a hidden .name.XXXXXX one. Unless committed it goes when this does.
class NewFile {
 public:
  explicit NewFile(const std::string& target) : target_(target) {}
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool open() {
    const std::string folder = folder_of(target_);
    // A file the user may not open for writing is not replaced, as the platform's save, which
    // opens it, would fail there; its folder being writable does not change that.
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
    // An unnamed file is linked into place through /proc; without it, a named one is used.
    if (::access("/proc/self/fd", X_OK) == 0)
      fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      temp_ = hidden_name();
      fd_ = ::mkstemp(temp_.data());
      if (fd_ < 0) {
        temp_.clear();
        return false;
      }
    }
    // The new file keeps the old one's permissions, and its owner and group where the user may
    // give them (else it is the user's, as any new file); a new name gets the usual permissions.
    mode_t mode = 0;
    if (exists) {
      [[maybe_unused]] const int owner_kept = ::fchown(fd_, old.st_uid, old.st_gid);
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    return ::fchmod(fd_, mode) == 0;
  }

  int fd() const { return fd_; }

  // Syncs the content and renames it over the target.
  bool commit() {
    bool ok = ::fsync(fd_) == 0;
    if (ok && temp_.empty()) ok = link_unnamed();
    ok = ::close(std::exchange(fd_, -1)) == 0 && ok;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (ok) temp_.clear();
    return ok;
  }

 private:
  std::string hidden_name() const {
    const auto slash = target_.find_last_of('/');
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    return folder_of(target_) + "." + base + ".XXXXXX";
  }

  // Gives the unnamed file a hidden name next to the target, from which rename moves it.
  bool link_unnamed() {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    std::random_device random;
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = hidden_name();
      for (auto i = name.size() - 6; i < name.size(); ++i)
        name[i] = kLetters[random() % (sizeof kLetters - 1)];
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  std::string target_;
  std::string temp_;  // the named temporary, while there is one
  int fd_ = -1;
};

// The process' own standard output or error when path names the same file as it does (through
// /dev/stdout, /proc/self/fd/1 or the file's own name), else -1. Such a file is the log's too:
// replacing it would lose what was written to it, and opening it anew would write over it.
int own_stream(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return -1;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own {};
    if (::fstat(fd, &own) == 0 && own.st_dev == target.st_dev && own.st_ino == target.st_ino)
      return fd;
  }
  return -1;
}

// Writes fill's content to fd at fd's own place, and leaves fd open.
void write_through(int fd, const std::function<void(std::ostream&)>& fill,
                   const std::function<void(std::string_view)>& cannot) {
  FdWriter writer(fd);
  std::ostream out(&writer);
  fill(out);
  out.flush();
  if (!writer.ok()) cannot(system_detail("write"));
}

// The same after what the process' streams hold, which are flushed first.
void write_straight(int fd, const std::function<void(std::ostream&)>& fill,
                    const std::function<void(std::string_view)>& cannot) {
  std::fflush(nullptr);
  write_through(fd, fill, cannot);
}

// A write past the file-size limit fails with EFBIG, as on a full disk, instead of ending the
// process with SIGXFSZ and no word: this writer is the only one the programs have.
void report_file_size_limit() {
  static const bool ignored = ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

}  // namespace

void replace_file(const std::string& path, const std::function<void(std::ostream&)>& fill) {
  const auto cannot = [](std::string_view detail) { throw WriteFailure(std::string(detail)); };
  report_file_size_limit();
  if (const int own = own_stream(path); own >= 0) return write_straight(own, fill, cannot);
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe has no content to keep: it is written directly. A folder is no file,
    // and a FIFO that nobody reads is refused rather than waited on.
    if (S_ISDIR(st.st_mode)) cannot("a folder");
    Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || ::fcntl(fd.get(), F_SETFL, 0) != 0) cannot(system_detail("open"));
    write_through(fd.get(), fill, cannot);
    if (!fd.close()) cannot(system_detail("close"));
    return;
  }
  std::string target = path;
  if (!resolve_links(target)) cannot("symbolic links do not resolve");
  NewFile file(target);
  if (!file.open()) cannot(system_detail("create"));
  write_through(file.fd(), fill, cannot);
  if (!file.commit()) cannot(system_detail("commit"));
}

}  // namespace blocklab::support
