// blocklab-cli's own texts; the picture's, the transforms' and the figures' come from the core.
#pragma once

#include "analysis/error_figures.h"

namespace blocklab::cli::text {

inline constexpr const char* kProgram = "blocklab-cli";          // its name, as --version gives it
inline constexpr const char* kProgramPrefix = "blocklab-cli: ";  // before usage errors and faults
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kDetailPrefix = "detail: ";  // info --verbose: why a file failed
// The window's PSNR peak term as the tables, charts and JSON documents print it: a whole number.
inline constexpr int kPsnrPeak = static_cast<int>(analysis::kPsnrPeak);
static_assert(kPsnrPeak == analysis::kPsnrPeak, "the peak term prints as a whole number");
// An output that would write text, a chart or a PNG over a picture; %s is the output's name.
inline constexpr const char* kOverPicture =
    "will not write over the picture %s: give the output a name of its own";
// Usage errors of names.
inline constexpr const char* kPlotNeedsOneMethod = "--plot needs one --method";
inline constexpr const char* kOneCoding =
    "give one coding: -n, --mask, --zig-zag, --largest, --step or --quality";
inline constexpr const char* kNoName = "an empty name names no file";
inline constexpr const char* kNotFromStandardInput =
    "pictures are read from files: - (standard input) cannot be one";

}  // namespace blocklab::cli::text
