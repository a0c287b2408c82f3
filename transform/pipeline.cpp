// The block pipeline used by every front end.
#include "transform/pipeline.h"

namespace blocklab::transform {

void run_blocks(picture::ConstMatrixView in, picture::MatrixView out, const KernelRefs& kernels,
                const Settings& settings, Scratch& scratch) {
  run_blocks_plain(in, out, kernels, settings, scratch);
}

}  // namespace blocklab::transform
