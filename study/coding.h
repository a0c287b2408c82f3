// Block coding for study: the transform coefficients of every whole 8x8 block, and the ways of
// keeping only some of them (any keep-mask, the K largest of each block, a quantiser) before the
// inverse transform. Every sum is the pipeline's: it starts at zero and adds its terms for
// k = 0..7 in turn, so a masked rebuild equals Run's output bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "picture/matrix.h"
#include "transform/kernels.h"
#include "transform/kinds.h"
#include "transform/pipeline.h"

namespace blocklab::study {

using transform::kBlock;
using transform::KeepMask;
using transform::Kind;
inline constexpr int kCoefficients = kBlock * kBlock;

// The five kinds in the radio group's order.
inline constexpr auto kKinds = transform::kAllKinds;

// The kernels of one kind, as Computer_Operation_Matrix builds them.
struct Kernels {
  Kind kind = Kind::Dft;
  transform::RealMatrix8 kernel{};
  transform::ComplexMatrix8 forward{}, inverse{};
  transform::KernelRefs refs() const { return {kernel, forward, inverse}; }
};
Kernels kernels_of(Kind kind);

// The coefficients of every whole block of a picture. Block b = q * down + r covers columns
// 8q..8q+7 and rows 8r..8r+7 (the pipeline's order); its coefficient [s][t] is element
// 64 b + 8 s + t. im holds the imaginary parts for the DFT and is empty for the real kinds.
struct BlockCoefficients {
  Kind kind = Kind::Dft;
  picture::Extent extent;  // of the picture the blocks came from
  int across = 0, down = 0;
  std::vector<double> re, im;

  int blocks() const { return across * down; }
  bool complex() const { return !im.empty(); }
};

// The forward transform of every whole block of input, with the pipeline's sums.
BlockCoefficients forward_blocks(picture::ConstMatrixView input, const Kernels& kernels);

namespace detail {
// forward_blocks into out, reusing its storage: for callers that transform one picture with
// several kinds in turn.
void forward_blocks_into(picture::ConstMatrixView input, const Kernels& kernels,
                         BlockCoefficients& out);
}  // namespace detail

// How the coefficients of each block are chosen before the inverse transform.
enum class Method {
  Mask,       // keep the coefficients the keep-mask marks (zonal: the top-left N x N)
  Threshold,  // keep the K largest in magnitude; ties go to the earlier in zig-zag order
  Quantise,   // round every coefficient to the nearest multiple of its step
};

enum class Quantiser {
  Uniform,    // one step for every coefficient
  JpegTable,  // the JPEG luminance table scaled by a quality (the DCT only)
};

struct Coding {
  Method method = Method::Mask;
  KeepMask mask = transform::zonal_mask(3);  // Mask
  int largest = 8;                           // Threshold: K, 1..64
  Quantiser quantiser = Quantiser::Uniform;  // Quantise
  double step = 16.0;                        // Uniform: the step, > 0
  int quality = 50;                          // JpegTable: 1..100
};

// The step of each coefficient [s][t] at 8 s + t under a quantising coding. For the JPEG table
// the block's first index s runs along x, so s is the horizontal frequency.
std::array<double, kCoefficients> quantiser_steps(const Coding& coding);

// The JPEG luminance quantisation table (ITU-T T.81, Annex K, Table K.1) in natural order,
// element [row][column] at 8 row + column, and scaled to a quality by the IJG rule: below 50 the
// scale is 5000 / q percent, from 50 on 200 - 2q percent; each entry (entry * scale + 50) / 100
// in whole numbers, at least 1 and at most 255.
std::array<int, kCoefficients> jpeg_luminance_table(int quality);

// The zig-zag order of an 8 x 8 block: zig_zag()[i] = 8 s + t of the i-th coefficient, s along
// the first index.
const std::array<int, kCoefficients>& zig_zag();

// One coding of a picture's blocks.
struct Coded {
  BlockCoefficients kept;  // the coefficients after the choice, what the rebuild reads
  // The symbols the rate is counted over, one per coefficient (two for a complex one: the real
  // part's at 2i, the imaginary part's at 2i + 1): the quantiser's index, or a kept coefficient
  // rounded to a whole number (the finest grid 8-bit samples are coded on); zero where dropped.
  std::vector<std::int32_t> symbols;
  std::vector<std::uint8_t> nonzero;  // per block: how many coefficients are not zero
  // The rebuilt picture over the input's extent: every whole block transformed back and clamped
  // to 0..255 as Run does; the cells outside whole blocks are 0.0, as in a fresh output matrix.
  picture::DynamicMatrix output;
};

// Throws std::invalid_argument with one of the texts below for a coding out of range.
Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding);

// The rank of every coefficient within its block by magnitude, 0 the largest, ties to the earlier
// in zig-zag order; the threshold coding keeps ranks below K. Codings of one picture with several
// K can share it through the second code_blocks.
std::vector<std::uint8_t> magnitude_ranks(const BlockCoefficients& coefficients);
Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding, const std::vector<std::uint8_t>& ranks);
// The same into coded, reusing its storage: for callers that code one picture again and again
// (a toggle of the mask, the settings of a rate-distortion family). coded's output must be one
// that only codings of this extent wrote (or empty).
void code_blocks_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const Coding& coding, const std::vector<std::uint8_t>& ranks, Coded& coded);

// The symbols of every coefficient as it is, laid out as Coded::symbols. A mask or threshold
// coding keeps a coefficient or drops it to 0, so its symbols are these or 0: codings of one
// picture can share them through the last code_blocks_into (empty symbols are worked out there).
std::vector<std::int32_t> coefficient_symbols(const BlockCoefficients& coefficients);
void code_blocks_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const Coding& coding, const std::vector<std::uint8_t>& ranks,
                      const std::vector<std::int32_t>& symbols, Coded& coded);

// What Run leaves in every whole block for a keep-mask: the kept coefficients as they are, not
// rounded to any grid, transformed back and clamped, bit for bit Run's output (cells outside whole
// blocks are 0.0). No code of whole symbols decodes to this; it is what the window's own figures
// (SUM ERROR, PSNR, SNR) describe.
picture::DynamicMatrix run_rebuild(const BlockCoefficients& coefficients, const Kernels& kernels,
                                   const KeepMask& mask);
void run_rebuild_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const KeepMask& mask, BlockCoefficients& kept, picture::DynamicMatrix& output);

namespace text {
inline constexpr std::string_view kLargestRange = "K must be from 1 to 64";
inline constexpr std::string_view kStepRange = "the quantiser step must be greater than 0";
inline constexpr std::string_view kQualityRange = "the JPEG quality must be from 1 to 100";
inline constexpr std::string_view kJpegDctOnly = "the JPEG table is for the DCT only";
}  // namespace text

}  // namespace blocklab::study
