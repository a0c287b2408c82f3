// blocklab-cli's own texts; the picture's, the transforms' and the figures' come from the core.
#pragma once

namespace blocklab::cli::text {

inline constexpr const char* kProgramPrefix = "blocklab-cli: ";  // before usage errors and faults
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kDetailPrefix = "detail: ";  // info --verbose: why a file failed

}  // namespace blocklab::cli::text
