#include "study/coding.h"

#include <stdexcept>

namespace blocklab::study {

Kernels kernels_of(Kind kind) {
  Kernels k;
  k.kind = kind;
  transform::build_kernels(kind, k.kernel, k.forward, k.inverse);
  return k;
}

BlockCoefficients forward_blocks(picture::ConstMatrixView, const Kernels&) { return {}; }
std::array<double, kCoefficients> quantiser_steps(const Coding&) { return {}; }
std::array<int, kCoefficients> jpeg_luminance_table(int) { return {}; }
const std::array<int, kCoefficients>& zig_zag() {
  static const std::array<int, kCoefficients> order{};
  return order;
}
Coded code_blocks(const BlockCoefficients&, const Kernels&, const Coding&) { return {}; }

}  // namespace blocklab::study
