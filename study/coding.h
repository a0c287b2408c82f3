// Block coding for study: the transform coefficients of every whole 8x8 block, and the ways of
// keeping only some of them (any keep-mask, the K largest of each block, a quantiser) before the
// inverse transform. Each coding is a real code: the symbols its rate counts are exactly what its
// rebuild decodes. A mask or threshold coding sends each kept coefficient rounded to the nearest
// whole number (halves away from zero), the finest grid 8-bit samples are coded on; a quantiser
// sends each coefficient's index on its step. Every sum is the pipeline's: it starts at zero and
// adds its terms for k = 0..7 in turn, so run_rebuild, which keeps the coefficients unrounded,
// equals Run's output bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/matrix.h"
#include "study/setting_error.h"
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

// A real block's DFT repeats itself: coefficient [s][t] is the complex conjugate of its partner
// [(8 - s) % 8][(8 - t) % 8]. Position p = 8 s + t; of a pair, the earlier is the smaller p. The
// four positions [0 or 4][0 or 4] are their own partners (their imaginary parts are 0).
constexpr int conjugate_partner(int p) {
  const int s = p / kBlock, t = p % kBlock;
  return kBlock * ((kBlock - s) % kBlock) + (kBlock - t) % kBlock;
}
struct ConjugatePair {
  std::uint8_t earlier, later;
};
inline constexpr int kConjugatePairs = (kCoefficients - 4) / 2;
inline constexpr std::array<ConjugatePair, kConjugatePairs> kConjugatePairList = [] {
  std::array<ConjugatePair, kConjugatePairs> pairs{};
  int n = 0;
  for (int p = 0; p < kCoefficients; ++p)
    if (p < conjugate_partner(p))
      pairs[n++] = {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(conjugate_partner(p))};
  return pairs;
}();
constexpr const std::array<ConjugatePair, kConjugatePairs>& conjugate_pairs() {
  return kConjugatePairList;
}

// How the coefficients of each block are chosen before the inverse transform.
enum class Method {
  Mask,  // keep the coefficients the keep-mask marks (zonal: the top-left N x N)
  // Keep the K largest in magnitude (re^2 + im^2); ties go to the earlier in zig-zag order. A DFT
  // keeps or drops a conjugate pair together: K counts positions, a pair two, ranked by its earlier
  // member; the pairs and single positions are taken largest first while K allows, up to the
  // first that does not fit, so a DFT block may keep K - 1.
  Threshold,
  Quantise,  // round every coefficient to the nearest multiple of its step (halves away from 0)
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

// The zig-zag order of an 8 x 8 block, JPEG's: zig_zag()[i] = 8 s + t of the i-th coefficient,
// s the horizontal frequency. (s, t) runs (0, 0), (1, 0), (0, 1), (0, 2), (1, 1), (2, 0), (3, 0),
// ...: its first step is along x, as JPEG's first step is along the table's first row.
const std::array<int, kCoefficients>& zig_zag();

// The mask of the first k positions in zig-zag order (k from 0 to 64).
KeepMask zig_zag_mask(int k);

// The N of a mask that keeps the top-left N x N, or 0 for any other mask.
int zonal_keep(const KeepMask& mask);

// A keep-mask as text, as the data files write it: eight rows of eight 0s and 1s split by /, row
// t of the mask with s (the horizontal frequency) from left to right. mask_of reads it back and
// is empty for any other text.
std::string mask_text(const KeepMask& mask);
std::optional<KeepMask> mask_of(std::string_view text);

// One coding of a picture's blocks.
struct Coded {
  // The coefficients the decoder rebuilds from: each kept one's symbols as whole numbers (times
  // the step, for a quantiser), 0 where dropped; a DFT position whose earlier partner is kept too
  // holds that partner's conjugate.
  BlockCoefficients kept;
  // The symbols sent, one per coefficient (two for a complex one: the real part's at 2i, the
  // imaginary part's at 2i + 1): the quantiser's index, or a kept coefficient rounded to a whole
  // number; 0 where dropped, and 0 for a DFT position rebuilt as its partner's conjugate.
  std::vector<std::int32_t> symbols;
  std::vector<std::uint8_t> nonzero;  // per block: how many of its symbols are not 0
  // The rebuilt picture over the input's extent: every whole block of kept transformed back and
  // clamped to 0..255 as Run does; the cells outside whole blocks are 0.0, as in a fresh output
  // matrix.
  picture::DynamicMatrix output;
};

// Throws SettingError with one of the texts below for a coding out of range.
Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding);

// The rank of every coefficient within its block by magnitude, 0 the largest, ties to the earlier
// in zig-zag order; the threshold coding keeps ranks below K. For the DFT both members of a
// conjugate pair get the rank of the pair's later place, so that they are kept together. Codings of
// one picture with several K can share it through the second code_blocks.
std::vector<std::uint8_t> magnitude_ranks(const BlockCoefficients& coefficients);
Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding, const std::vector<std::uint8_t>& ranks);
// The same into coded, reusing its storage: for callers that code one picture again and again
// (a toggle of the mask, the settings of a rate-distortion family). coded's output must be one
// that only codings of this extent wrote (or empty).
void code_blocks_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const Coding& coding, const std::vector<std::uint8_t>& ranks, Coded& coded);

// The symbols of every coefficient as it is, laid out as Coded::symbols. A mask or threshold
// coding sends a coefficient's symbols or none, so its symbols are these or 0: codings of one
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
// The same from the picture itself, for one kind.
picture::DynamicMatrix run_rebuild(picture::ConstMatrixView input, Kind kind, const KeepMask& mask);
void run_rebuild_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const KeepMask& mask, BlockCoefficients& kept,
                      picture::DynamicMatrix& output);

namespace text {
inline constexpr std::string_view kLargestRange = "K must be from 1 to 64";
inline constexpr std::string_view kStepRange = "the quantiser step must be greater than 0";
inline constexpr std::string_view kQualityRange = "the JPEG quality must be from 1 to 100";
inline constexpr std::string_view kJpegDctOnly = "the JPEG table is for the DCT only";
}  // namespace text

}  // namespace blocklab::study
