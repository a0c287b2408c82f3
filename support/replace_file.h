// The one writer of every file the programs make. It builds the new content in a file of its own
// and puts it in place of the old one only once it is complete, so a failed or killed write leaves
// the old file as it was and no temporary behind. One exception: where the file system has no
// unnamed files or /proc is not mounted, the content grows in a hidden .NAME.XXXXXX file beside
// the target, which a failed write removes but a process killed half-way leaves behind (any such
// file may be deleted; nothing reads it).
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace blocklab::support {

// A write that failed; what() is the developer's detail ("create: Permission denied"), for the
// caller to put under its own text for the user.
class WriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the file at path with the content fill streams. Through a symbolic link (even one to
// a file that does not exist yet) the file it names is written. The content goes to an unnamed
// file in the target's folder (a hidden temporary where the file system has no unnamed files),
// which takes the old file's place, mode and owner only when complete. Throws WriteFailure and
// leaves the old file as it was, with nothing else in its folder, when the target cannot be
// opened for writing (a write-protected file, a folder the user cannot write) or any write fails,
// a write past the file-size limit included (SIGXFSZ is ignored from the first write on). A
// device or pipe is written as it stands, and so is the process' own standard output or error
// under any name (/dev/stdout, /proc/self/fd/1, the file's own name): straight to that stream,
// after what it holds, never replacing its file. An exception from fill abandons the write and
// goes on.
void replace_file(const std::string& path, const std::function<void(std::ostream&)>& fill);

}  // namespace blocklab::support
