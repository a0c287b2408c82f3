// The block pipeline: every whole 8x8 block of the input, block (q, r) covering columns 8q..8q+7
// and rows 8r..8r+7, in q-then-r order, transformed with the kernel and, by run mode, written as
// coefficients or masked, transformed back and written as rebuilt values. Every element is a sum
// that starts at zero and adds its terms for k = 0..7 in turn. A block's first index runs along x.
#pragma once

#include <array>
#include <optional>

#include "picture/matrix.h"
#include "transform/kernels.h"

namespace blocklab::transform {

// The side of a block: the kernels are 8 x 8, and so is every block and every scratch matrix.
inline constexpr int kBlock = 8;
inline constexpr int kCells = kBlock * kBlock;  // coefficients, and samples, of a block
static_assert(kBlock == static_cast<int>(RealMatrix8{}.size()), "a block is as wide as a kernel");

// Which coefficients of a block survive: [s][t] true keeps coefficient [s][t], false sets it to
// zero before the inverse transform.
using KeepMask = std::array<std::array<bool, kBlock>, kBlock>;

// The window's mask: the top-left keep x keep coefficients.
constexpr KeepMask zonal_mask(int keep) {
  KeepMask m{};
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) m[s][t] = s < keep && t < keep;
  return m;
}

// The combo box's item index: 0 "轉換", 1 "轉換加反轉換", anything else writes nothing.
enum class Mode { Transform = 0, Roundtrip = 1, None = 2 };

constexpr Mode mode_from_index(int index) {
  return index == 0 ? Mode::Transform : index == 1 ? Mode::Roundtrip : Mode::None;
}

struct Settings {
  Kind kind = Kind::Dft;
  Mode mode = Mode::Roundtrip;
  int keep = 3;       // N: the top-left N x N coefficients survive the mask
  bool plus = false;  // clamp the real path's coefficients in Transform mode
  // Any other mask, which then takes the place of the keep x keep one.
  std::optional<KeepMask> mask = std::nullopt;
};

// The mask a run applies: settings.mask, or the top-left keep x keep coefficients.
constexpr KeepMask keep_mask(const Settings& settings) {
  return settings.mask ? *settings.mask : zonal_mask(settings.keep);
}

// The kernel a run uses: Kernel_Matrix for the real kinds, Forward_Kernel and Inverse_Kernel for
// the DFT.
struct KernelRefs {
  const RealMatrix8& kernel;
  const ComplexMatrix8& forward;
  const ComplexMatrix8& inverse;
};

// The four scratch matrices of the block step; after a run they hold what the last block left.
struct Scratch {
  RealMatrix8& Work_Matrix;
  RealMatrix8& Coefficient_Matrix;
  ComplexMatrix8& Complex_Work;
  ComplexMatrix8& Complex_Coefficient;
};

// A value above 255 becomes 255; then a value that is not >= 0 (NaN included) becomes 0.
constexpr double clamp_level(double v) {
  if (v > 255.0) v = 255.0;
  if (!(v >= 0.0)) v = 0.0;
  return v;
}

// Runs every whole block of in (in.width / 8 across, in.height / 8 down) into the same cells of
// out; cells outside whole blocks are left as they are. in and out have the same extent.
void run_blocks(picture::ConstMatrixView in, picture::MatrixView out, const KernelRefs& kernels,
                const Settings& settings, Scratch& scratch);

// The same run written as plainly as possible, one block at a time: the reference that faster
// versions of run_blocks are checked against bit for bit.
void run_blocks_plain(picture::ConstMatrixView in, picture::MatrixView out,
                      const KernelRefs& kernels, const Settings& settings, Scratch& scratch);

// The coefficients of every whole block, one block after another: block b = q * down + r, in the
// pipeline's order, holds coefficient [s][t] at 64 b + 8 s + t. im is used for the DFT only.
struct BlockStore {
  double* re = nullptr;
  double* im = nullptr;
};
struct ConstBlockStore {
  const double* re = nullptr;
  const double* im = nullptr;
};

// The pipeline's forward steps (forward rows, forward columns) of every whole block of in, into
// the store: the coefficients a run computes, bit for bit.
void forward_blocks(picture::ConstMatrixView in, const KernelRefs& kernels, Kind kind,
                    const BlockStore& store);
// The inverse steps (inverse rows, inverse columns, clamp) of every whole block of out from the
// store: what a run writes when the store holds its masked coefficients. Other cells are left.
void inverse_blocks(const ConstBlockStore& store, const KernelRefs& kernels, Kind kind,
                    picture::MatrixView out);
// The same as plain loops: the reference for the two above.
void forward_blocks_plain(picture::ConstMatrixView in, const KernelRefs& kernels, Kind kind,
                          const BlockStore& store);
void inverse_blocks_plain(const ConstBlockStore& store, const KernelRefs& kernels, Kind kind,
                          picture::MatrixView out);

}  // namespace blocklab::transform
