// Keep-masks for the tests of the pipeline and of the study's coding.
#pragma once

#include "transform/pipeline.h"

namespace blocklab::transform::testing {

// The mask that keeps coefficient [s][t] where keep(s, t) holds.
inline KeepMask mask_where(bool (*keep)(int s, int t)) {
  KeepMask m{};
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) m[s][t] = keep(s, t);
  return m;
}

}  // namespace blocklab::transform::testing
