// POSIX file access: open/read, so that every failure is seen where it happens. Writing is
// support/replace_file's, under the user's text of a file that cannot be created.
#include "graphics/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "graphics/errors.h"
#include "support/fd.h"
#include "support/replace_file.h"

namespace blocklab::graphics {
namespace {

using support::Fd;
using support::system_detail;

// ---- Reading

// Opens a regular file for reading and returns its descriptor. Anything else is refused before
// it is opened, and the open does not wait (a FIFO made in between would hang it otherwise);
// fstat then checks what was really opened.
int open_regular(const std::string& path, std::uint64_t& size) {
  const auto cannot = [&](std::string_view detail) {
    fail(format_text(text::kCannotOpen, path), detail);
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) cannot(system_detail("stat"));
  if (!S_ISREG(st.st_mode)) cannot("not a regular file");
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) cannot(system_detail("open"));
  if (!S_ISREG(st.st_mode)) cannot("not a regular file");
  size = static_cast<std::uint64_t>(st.st_size);
  return fd.release();
}

// Reads until n bytes are in or the file ends; returns how many came.
std::size_t read_into(int fd, std::uint8_t* into, std::size_t n, const std::string& path) {
  std::size_t filled = 0;
  while (filled < n) {
    const ssize_t got = ::read(fd, into + filled, n - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(format_text(text::kCannotOpen, path), system_detail("read"));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

template <class Buffer>
Buffer read_checked(const std::string& path, std::string_view invalid, const HeadCheck& check) {
  std::uint64_t size = 0;
  Fd fd(open_regular(path, size));
  if (size > kMaxFileBytes) fail(invalid, "file size > limit");
  try {
    Buffer bytes;
    std::size_t filled = 0;
    std::uint64_t wanted = size;
    if (check) {
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeadBytes)));
      filled = read_into(fd.get(), bytes.data(), bytes.size(), path);
      wanted = std::min(check(Bytes(bytes.data(), filled), size), size);
    }
    if (wanted < size) {
      // The decoder needs only the start of the file.
      if (filled < wanted) {
        bytes.resize(static_cast<std::size_t>(wanted));
        filled += read_into(fd.get(), bytes.data() + filled, bytes.size() - filled, path);
      }
      bytes.resize(std::min<std::size_t>(filled, static_cast<std::size_t>(wanted)));
      return bytes;
    }
    // The whole file, with one byte more than its size so that a file that grew while being
    // read is noticed; then on in steps until the end.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    for (;;) {
      filled += read_into(fd.get(), bytes.data() + filled, bytes.size() - filled, path);
      if (filled < bytes.size()) break;
      if (bytes.size() > kMaxFileBytes) fail(invalid, "file grew past the size limit");
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, kMaxFileBytes + 1));
    }
    bytes.resize(filled);
    return bytes;
  } catch (const std::bad_alloc&) {
    // a file too large to hold is not a picture this program can show
    fail(invalid, "out of memory holding the file");
  }
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path, std::string_view invalid,
                                    const HeadCheck& check) {
  return read_checked<std::vector<std::uint8_t>>(path, invalid, check);
}

FileBuffer read_file_buffer(const std::string& path, std::string_view invalid,
                            const HeadCheck& check) {
  return read_checked<FileBuffer>(path, invalid, check);
}

void write_file_replacing(const std::string& path, const std::function<void(std::ostream&)>& fill) {
  try {
    support::replace_file(path, fill);
  } catch (const support::WriteFailure& e) {
    fail(format_text(text::kCannotCreate, path), e.what());
  }
}

void write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  write_file_replacing(path, [&](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  });
}

void write_file_replacing(const std::string& path, std::string_view text) {
  write_file_replacing(path, [&](std::ostream& out) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  });
}

}  // namespace blocklab::graphics
