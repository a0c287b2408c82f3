// Reading picture files within bounds, and the one writer of every file the programs make.
// Reading refuses anything that is not a regular file without waiting on it, and lets the decoder
// look at the first bytes before the rest is read. Writing builds the new content in a file of its
// own and puts it in place of the old one only once it is complete, so a failed or killed write
// leaves the old file as it was and no temporary behind. One exception: where the file system
// has no unnamed files or /proc is not mounted, the content grows in a hidden .NAME.XXXXXX file
// beside the target, which a failed write removes but a process killed half-way leaves behind
// (any such file may be deleted; nothing reads it).
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/buffer.h"
#include "graphics/byte_reader.h"

namespace blocklab::graphics {

// No picture file of ours is larger; a bigger one is refused before it is read into memory.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;
// How much of a file a decoder sees first, to refuse it or say how much more it needs.
constexpr std::size_t kHeadBytes = std::size_t{1} << 16;

// A decoder's look at the first bytes of a file (up to kHeadBytes, fewer for a shorter file):
// throws the kind's "not valid" text when they cannot start a picture, else returns how many
// bytes of the file the decoder needs (at most file_size).
using HeadCheck = std::function<std::uint64_t(Bytes head, std::uint64_t file_size)>;

// The bytes a decoder needs of the file (the whole file without a check). Throws "Cannot open
// file %s" when it is not a regular file or cannot be opened or read, and invalid (the kind's
// "not valid" text) when the check refuses it, it holds more than kMaxFileBytes, or its bytes
// cannot be held in memory.
std::vector<std::uint8_t> read_file(const std::string& path, std::string_view invalid,
                                    const HeadCheck& check = {});
// The same, into a buffer that is not zero-filled before the file is read into it.
FileBuffer read_file_buffer(const std::string& path, std::string_view invalid,
                            const HeadCheck& check = {});

// Replaces the file at path with new content, and is the only way the programs write a file.
// Through a symbolic link (even one to a file that does not exist yet) the file it names is
// written. The content goes to an unnamed file in the target's folder (a hidden temporary where
// the file system has no unnamed files), which takes the old file's place, mode and owner only
// when complete. Throws "Cannot create file %s" and leaves the old file as it was, with nothing
// else in its folder, when the target cannot be opened for writing (a write-protected file, a
// folder the user cannot write) or any write fails, a write past the file-size limit included
// (SIGXFSZ is ignored from the first write on). A device or pipe is written as it stands, and
// so is the process' own standard output or error under any name (/dev/stdout, /proc/self/fd/1,
// the file's own name): straight to that stream, after what it holds, never replacing its file.
void write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes);
void write_file_replacing(const std::string& path, std::string_view text);
// The same with the content streamed by fill, for content too large to build in memory first.
// An exception from fill abandons the write and goes on.
void write_file_replacing(const std::string& path, const std::function<void(std::ostream&)>& fill);

}  // namespace blocklab::graphics
