// Whole-file reading and crash-safe writing for the picture files. A write goes to a temporary
// file in the target's folder that is renamed over the target only once it is complete, so an
// existing file is never left half-written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blocklab::graphics {

// The file's bytes; throws "Cannot open file %s" when it cannot be opened or read.
std::vector<std::uint8_t> read_file(const std::string& path);

// Replaces path with bytes; throws "Cannot create file %s" and leaves any old file as it was.
void write_file_replacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace blocklab::graphics
