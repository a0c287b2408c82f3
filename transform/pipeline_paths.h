// The instruction-set paths of the fast block pipeline. run_blocks picks the best one this
// processor runs, once, at its first call; tests and benchmarks can pin another to compare them.
#pragma once

#include <string>
#include <vector>

#include "support/threads.h"

namespace blocklab::transform {

// The paths built into this program that this processor can run, best first ("AVX3", "AVX2",
// "SSE4", "SSSE3", "EMU128", ...).
std::vector<std::string> pipeline_paths();

// The path run_blocks takes now.
std::string active_pipeline_path();

// Pins run_blocks to the named path; an empty name returns to the best. False, and nothing
// changes, when the name is not one of pipeline_paths(). Not for use while a run is going on.
bool use_pipeline_path(const std::string& name);

// Runs whose whole blocks number at least this many (a 1024 x 1024 picture) are split by block
// columns across threads, under the program's one policy (support/threads.h, whose limit_threads
// caps them too).
inline constexpr long kThreadedBlocks = support::kThreadedPixels / (8 * 8);

// The number of threads run_blocks uses for a run of this many whole blocks.
int pipeline_threads(long blocks);

}  // namespace blocklab::transform
