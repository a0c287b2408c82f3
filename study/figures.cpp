#include "study/figures.h"

namespace blocklab::study {

double entropy_bits(const std::vector<long>&) { return 0.0; }
Rate rate_of(const Coded&) { return {}; }
Distortion distortion_of(picture::ConstMatrixView, picture::ConstMatrixView) { return {}; }
double whole_block_mse(picture::ConstMatrixView, picture::ConstMatrixView) { return 0.0; }
double psnr_255(double) { return 0.0; }
Compaction compaction_of(const BlockCoefficients&) { return {}; }

}  // namespace blocklab::study
