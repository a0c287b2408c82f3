// Reading picture files within bounds, and the one writer of every file the programs make.
// Reading refuses anything that is not a regular file without waiting on it, and lets the decoder
// look at the first bytes before the rest is read. Writing is support/replace_file's, which puts
// new content in place only once it is complete; here its failures carry the user's text.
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

// Replaces the file at path with new content, and is the only way the programs write a file:
// support::replace_file, which says what happens to the old file, links, devices and the
// process' own streams. Throws "Cannot create file %s" with the failure's detail when it fails.
void write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes);
void write_file_replacing(const std::string& path, std::string_view text);
// The same with the content streamed by fill, for content too large to build in memory first.
// An exception from fill abandons the write and goes on.
void write_file_replacing(const std::string& path, const std::function<void(std::ostream&)>& fill);

}  // namespace blocklab::graphics
