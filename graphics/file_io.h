// Whole-file reading and crash-safe writing for the picture files. A write goes to a temporary
// file in the target's folder that is renamed over the target only once it is complete, so an
// existing file is never left half-written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/buffer.h"

namespace blocklab::graphics {

// No picture file of ours is larger; a bigger one is refused before it is read into memory.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// The file's bytes; throws "Cannot open file %s" when it cannot be opened or read, and
// too_large (the kind's "not valid" text) when it holds more than kMaxFileBytes.
std::vector<std::uint8_t> read_file(const std::string& path, std::string_view too_large);
// The same, into a buffer that is not zero-filled before the file is read into it.
FileBuffer read_file_buffer(const std::string& path, std::string_view too_large);

// Replaces path with bytes; throws "Cannot create file %s" and leaves any old file as it was.
void write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace blocklab::graphics
