// The block pipeline over a large matrix in strips of whole block columns, on every core and with
// progress. Blocks never share a cell, so the strips' order and threads change no bit of the
// result.
#pragma once

#include "picture/matrix.h"
#include "transform/pipeline.h"

namespace blocklab::cli {

class Progress;

// A matrix no larger than the window's runs in one call, exactly as the window runs it.
void run_in_strips(picture::ConstMatrixView in, picture::MatrixView out,
                   const transform::KernelRefs& kernels, const transform::Settings& settings,
                   Progress* progress, double progress_from = 0.0, double progress_to = 1.0);

}  // namespace blocklab::cli
