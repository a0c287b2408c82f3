// Coding every whole block: the pipeline's forward steps once, then the chosen coefficients, then
// its inverse steps and the clamp, so that a masked coding is Run's output bit for bit.
#include "study/coding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "study/block_math.h"
#include "support/vector_builds.h"

namespace blocklab::study {
namespace {

constexpr int kJpegLuminance[kCoefficients] = {16, 11, 10, 16, 24,  40,  51,  61,   //
                                               12, 12, 14, 19, 26,  58,  60,  55,   //
                                               14, 13, 16, 24, 40,  57,  69,  56,   //
                                               14, 17, 22, 29, 51,  87,  80,  62,   //
                                               18, 22, 37, 56, 68,  109, 103, 77,   //
                                               24, 35, 55, 64, 81,  104, 113, 92,   //
                                               49, 64, 78, 87, 103, 121, 120, 101,  //
                                               72, 92, 95, 98, 112, 100, 103, 99};

constexpr double kSymbolLimit = 1 << 30;

// v rounded to the nearest whole number, halves away from zero (as std::round), for
// |v| < 2^30: the truncation is exact and so is the fraction v - truncation.
BLOCKLAB_INLINED double round_near(double v) {
  const double whole = static_cast<double>(static_cast<std::int32_t>(v));
  const double fraction = v - whole;
  return fraction >= 0.5 ? whole + 1.0 : fraction <= -0.5 ? whole - 1.0 : whole;
}

// A coefficient's symbol: the nearest whole number; the range is checked before the conversion
// (coefficients of samples far outside 0..255 are held at the ends, NaN is 0).
BLOCKLAB_INLINED std::int32_t symbol_of(double v) {
  if (!(std::fabs(v) < kSymbolLimit)) return std::isnan(v) ? 0 : (v > 0 ? (1 << 30) : -(1 << 30));
  return static_cast<std::int32_t>(round_near(v));
}

// The nearest multiple of step, and its index as a symbol.
BLOCKLAB_INLINED double quantise(double v, double step, std::int32_t& symbol) {
  const double q = v / step;
  if (!(std::fabs(q) < kSymbolLimit)) {
    symbol = symbol_of(q);
    return std::round(q) * step;
  }
  const double index = round_near(q);
  symbol = static_cast<std::int32_t>(index);
  return index * step;
}

// round_near of every v[p] of a block, for values all inside |v| < 2^30, in a form the compiler
// runs on vectors: the truncation moved one way or the other by the fraction (all exact).
BLOCKLAB_INLINED void round_block(const double* __restrict v, std::int32_t* __restrict out) {
  for (int p = 0; p < kCoefficients; ++p) {
    const std::int32_t whole = static_cast<std::int32_t>(v[p]);
    const double fraction = v[p] - static_cast<double>(whole);
    const double up = fraction >= 0.5 ? 1.0 : 0.0;
    const double down = fraction <= -0.5 ? 1.0 : 0.0;
    out[p] = static_cast<std::int32_t>(static_cast<double>(whole) + up - down);
  }
}

// How many p of a block have is(p), in a form the compiler runs on vectors.
template <class Is>
BLOCKLAB_INLINED int count_where(const Is& is) {
  int count = 0;
  for (int p = 0; p < kCoefficients; ++p) count += is(p) ? 1 : 0;
  return count;
}

// Whether every |v[p]| < 2^30 (NaN is not).
BLOCKLAB_INLINED bool all_small(const double* v) {
  return count_where([&](int p) { return !(std::fabs(v[p]) < kSymbolLimit); }) == 0;
}

// symbol_of of every coefficient of a block.
BLOCKLAB_INLINED void symbols_of(const double* v, std::int32_t* out) {
  if (all_small(v)) return round_block(v, out);
  for (int p = 0; p < kCoefficients; ++p) out[p] = symbol_of(v[p]);
}

// quantise of every coefficient of a block, in place.
BLOCKLAB_INLINED void quantise_block(const double* from,
                                     const std::array<double, kCoefficients>& steps, double* v,
                                     std::int32_t* out) {
  std::array<double, kCoefficients> q;
  for (int p = 0; p < kCoefficients; ++p) q[p] = from[p] / steps[p];
  if (!all_small(q.data())) {
    for (int p = 0; p < kCoefficients; ++p) v[p] = quantise(from[p], steps[p], out[p]);
    return;
  }
  round_block(q.data(), out);
  for (int p = 0; p < kCoefficients; ++p) v[p] = static_cast<double>(out[p]) * steps[p];
}

std::array<int, kCoefficients> make_zig_zag() {
  std::array<int, kCoefficients> order{};
  int i = 0;
  // Diagonals d = row + column, walked up-right when d is even and down-left when odd, in the
  // table's own (row, column) terms; row is the vertical frequency t, column the horizontal s.
  for (int d = 0; d < 2 * kBlock - 1; ++d) {
    for (int j = 0; j <= d; ++j) {
      const int row = d % 2 == 0 ? d - j : j;
      const int column = d - row;
      if (row < kBlock && column < kBlock) order[i++] = kBlock * column + row;
    }
  }
  return order;
}

void check(const BlockCoefficients& coefficients, const Coding& coding) {
  switch (coding.method) {
    case Method::Mask:
      return;
    case Method::Threshold:
      if (coding.largest < 1 || coding.largest > kCoefficients)
        refuse(text::kLargestRange, "largest = " + std::to_string(coding.largest));
      return;
    case Method::Quantise:
      if (coding.quantiser == Quantiser::JpegTable) {
        if (coefficients.kind != Kind::Dct)
          refuse(text::kJpegDctOnly,
                 "kind = " + std::string(transform::kind_info(coefficients.kind).key));
        if (coding.quality < 1 || coding.quality > 100)
          refuse(text::kQualityRange, "quality = " + std::to_string(coding.quality));
      } else if (!(coding.step > 0.0) || !std::isfinite(coding.step)) {
        refuse(text::kStepRange, "step = " + std::to_string(coding.step));
      }
      return;
  }
}

// from[p] where keep[p] is 1 (else 0), else +0.0: the bits masked, so that the loop runs on
// vectors.
BLOCKLAB_INLINED void keep_where(const std::uint8_t* __restrict keep, const double* __restrict from,
                                 double* __restrict part) {
  for (int p = 0; p < kCoefficients; ++p) {
    const std::uint64_t bits = -static_cast<std::uint64_t>(keep[p]);
    part[p] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(from[p]) & bits);
  }
}

// symbols[i] where keep[p] is 1 for the coefficient p it belongs to (kPer symbols a coefficient),
// else 0: the bits masked, so that the loop runs on vectors.
template <int kPer>
BLOCKLAB_INLINED void keep_symbols(const std::uint8_t* __restrict keep,
                                   const std::int32_t* __restrict symbols,
                                   std::int32_t* __restrict out) {
  for (int p = 0; p < kCoefficients; ++p) {
    const std::int32_t bits = -static_cast<std::int32_t>(keep[p]);
    for (int part = 0; part < kPer; ++part) out[kPer * p + part] = symbols[kPer * p + part] & bits;
  }
}

// How many of a block's symbols (count of them) are not zero.
BLOCKLAB_INLINED std::uint8_t count_nonzero(const std::int32_t* symbols, int count) {
  int n = 0;
  for (int i = 0; i < count; ++i) n += symbols[i] != 0 ? 1 : 0;
  return static_cast<std::uint8_t>(n);
}

// A block's address in the coefficients of from and c, and in the symbols.
struct BlockAt {
  const double *from_re, *from_im;
  double *re, *im;
  std::size_t symbols;  // the index of the block's first symbol
  int symbol_count;     // 64, or 128 for a complex block
};
BLOCKLAB_INLINED BlockAt block_at(const BlockCoefficients& from, BlockCoefficients& c, int b) {
  const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
  const bool complex = c.complex();
  return {from.re.data() + at,    complex ? from.im.data() + at : nullptr,
          c.re.data() + at,       complex ? c.im.data() + at : nullptr,
          at * (complex ? 2 : 1), complex ? 2 * kCoefficients : kCoefficients};
}

// The decoded values of a block's symbols: each symbol as a whole number (the real part's at 2p,
// the imaginary part's at 2p + 1 for a complex block), times step[p].
BLOCKLAB_INLINED void decode_symbols(const std::int32_t* __restrict symbols,
                                     const double* __restrict step, const BlockAt& at) {
  if (!at.im) {
    for (int p = 0; p < kCoefficients; ++p) at.re[p] = static_cast<double>(symbols[p]) * step[p];
    return;
  }
  for (int p = 0; p < kCoefficients; ++p) {
    at.re[p] = static_cast<double>(symbols[2 * p]) * step[p];
    at.im[p] = static_cast<double>(symbols[2 * p + 1]) * step[p];
  }
}

// A real block's DFT holds each coefficient twice: [s][t] is the conjugate of its partner
// [(8 - s) % 8][(8 - t) % 8]. Where a block keeps both of a pair, only the earlier (8 s + t the
// smaller) is sent: the later is rebuilt as its conjugate and its symbols are 0.
BLOCKLAB_INLINED void rebuild_partners(const std::uint8_t* keep, const BlockAt& at,
                                       std::int32_t* symbols) {
  for (const ConjugatePair& pair : conjugate_pairs()) {
    if (!(keep[pair.earlier] & keep[pair.later])) continue;
    at.re[pair.later] = at.re[pair.earlier];
    at.im[pair.later] = -at.im[pair.earlier];
    symbols[2 * pair.later] = 0;
    symbols[2 * pair.later + 1] = 0;
  }
}

constexpr std::array<double, kCoefficients> kUnitSteps = [] {
  std::array<double, kCoefficients> steps{};
  steps.fill(1.0);
  return steps;
}();
constexpr std::array<std::uint8_t, kCoefficients> kKeepAll = [] {
  std::array<std::uint8_t, kCoefficients> keep{};
  keep.fill(1);
  return keep;
}();

// A mask or threshold coding of one block (see choose): keep[p] is 1 where coefficient p stays,
// else 0. What stays is its symbols, decoded on the grid of whole numbers.
BLOCKLAB_INLINED void keep_block(const std::uint8_t* keep, const BlockAt& at,
                                 const std::int32_t* from_symbols, std::int32_t* symbols) {
  std::int32_t* out = symbols + at.symbols;
  if (at.im)
    keep_symbols<2>(keep, from_symbols + at.symbols, out);
  else
    keep_symbols<1>(keep, from_symbols + at.symbols, out);
  decode_symbols(out, kUnitSteps.data(), at);
  if (at.im) rebuild_partners(keep, at, out);
}

BLOCKLAB_CLONED void mask_blocks(const std::array<std::uint8_t, kCoefficients>& mask,
                                 const std::int32_t* from_symbols, const BlockCoefficients& from,
                                 BlockCoefficients& c, std::int32_t* symbols,
                                 std::uint8_t* nonzero) {
  for (int b = 0; b < c.blocks(); ++b) {
    const BlockAt at = block_at(from, c, b);
    keep_block(mask.data(), at, from_symbols, symbols);
    nonzero[b] = count_nonzero(symbols + at.symbols, at.symbol_count);
  }
}

BLOCKLAB_CLONED void largest_blocks(const std::uint8_t* ranks, int largest,
                                    const std::int32_t* from_symbols, const BlockCoefficients& from,
                                    BlockCoefficients& c, std::int32_t* symbols,
                                    std::uint8_t* nonzero) {
  std::array<std::uint8_t, kCoefficients> keep;
  for (int b = 0; b < c.blocks(); ++b) {
    const std::uint8_t* block_ranks = ranks + static_cast<std::size_t>(b) * kCoefficients;
    for (int p = 0; p < kCoefficients; ++p) keep[p] = block_ranks[p] < largest ? 1 : 0;
    const BlockAt at = block_at(from, c, b);
    keep_block(keep.data(), at, from_symbols, symbols);
    nonzero[b] = count_nonzero(symbols + at.symbols, at.symbol_count);
  }
}

// The quantiser's coding of every block of from into c (see choose): every coefficient kept as
// its index times its step, a DFT's later partners rebuilt as conjugates.
BLOCKLAB_CLONED void quantise_blocks(const std::array<double, kCoefficients>& steps,
                                     const BlockCoefficients& from, BlockCoefficients& c,
                                     std::int32_t* symbols, std::uint8_t* nonzero) {
  std::array<std::int32_t, kCoefficients> sym_re, sym_im;
  for (int b = 0; b < c.blocks(); ++b) {
    const BlockAt at = block_at(from, c, b);
    std::int32_t* out = symbols + at.symbols;
    // A real block's symbols go straight to out; a complex block's are interleaved.
    quantise_block(at.from_re, steps, at.re, at.im ? sym_re.data() : out);
    if (at.im) {
      quantise_block(at.from_im, steps, at.im, sym_im.data());
      for (int p = 0; p < kCoefficients; ++p) {
        out[2 * p] = sym_re[p];
        out[2 * p + 1] = sym_im[p];
      }
      rebuild_partners(kKeepAll.data(), at, out);
    }
    nonzero[b] = count_nonzero(out, at.symbol_count);
  }
}

// A keep-mask as one byte per position 8 s + t: 1 where it keeps, else 0.
std::array<std::uint8_t, kCoefficients> mask_bytes(const KeepMask& mask) {
  std::array<std::uint8_t, kCoefficients> bytes{};
  for (int p = 0; p < kCoefficients; ++p) bytes[p] = mask[p / kBlock][p % kBlock] ? 1 : 0;
  return bytes;
}

// Every whole block of kept transformed back into output over kept's extent, clamped as Run does.
// A reused output of the same size keeps its zeros outside whole blocks; the blocks are written in
// full.
void rebuild(const BlockCoefficients& kept, const Kernels& kernels,
             picture::DynamicMatrix& output) {
  if (output.width() != kept.extent.width || output.height() != kept.extent.height)
    output = picture::DynamicMatrix(kept.extent.width, kept.extent.height);
  transform::inverse_blocks({kept.re.data(), kept.im.data()}, kernels.refs(), kernels.kind,
                            output.view());
}

// The chosen coefficients of every block of from into c, decoded from their symbols (one per
// coefficient, two for a complex one, the real part's first), and each block's count of symbols
// not zero. A mask or threshold coding sends a kept coefficient's symbols as they are, so its
// symbols are those of from's coefficients (from_symbols) where it keeps them, else 0.
void choose(const Coding& coding, const std::vector<std::uint8_t>& ranks,
            const std::vector<std::int32_t>& from_symbols, const BlockCoefficients& from,
            BlockCoefficients& c, std::int32_t* symbols, std::uint8_t* nonzero) {
  switch (coding.method) {
    case Method::Quantise:
      return quantise_blocks(quantiser_steps(coding), from, c, symbols, nonzero);
    case Method::Mask:
      return mask_blocks(mask_bytes(coding.mask), from_symbols.data(), from, c, symbols, nonzero);
    case Method::Threshold:
      return largest_blocks(ranks.data(), coding.largest, from_symbols.data(), from, c, symbols,
                            nonzero);
  }
}

// The zig-zag place of every position, the inverse of zig_zag().
const std::array<int, kCoefficients>& zig_zag_places() {
  static const std::array<int, kCoefficients> places = [] {
    std::array<int, kCoefficients> p{};
    for (int i = 0; i < kCoefficients; ++i) p[zig_zag()[i]] = i;
    return p;
  }();
  return places;
}

constexpr double kLargest = std::numeric_limits<double>::max();

// The ranks of one block by the rule itself: a sort of (magnitude, zig-zag place), larger first,
// equal magnitudes in zig-zag order. For any magnitudes, NaN and infinity included.
void rank_block_by_sort(const detail::Block& magnitude, std::uint8_t* ranks) {
  struct Entry {
    double magnitude;
    int position;  // 8 s + t
    int zig_zag;   // the position's place in zig-zag order
  };
  std::array<Entry, kCoefficients> entries;
  for (int p = 0; p < kCoefficients; ++p) entries[p] = {magnitude[p], p, zig_zag_places()[p]};
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& c) {
    return a.magnitude > c.magnitude || (a.magnitude == c.magnitude && a.zig_zag < c.zig_zag);
  });
  for (int i = 0; i < kCoefficients; ++i) ranks[entries[i].position] = static_cast<std::uint8_t>(i);
}

// The same ranks for finite magnitudes (not negative: they are squares), by a sorting network on
// keys. A non-negative finite double's bits, read as a whole number, order as the double does. The
// key of the coefficient at zig-zag place i is its magnitude with the last six bits replaced by
// 63 - i: the keys are distinct non-negative finite doubles, and larger first they order by
// magnitude and then by zig-zag place, except that magnitudes which differ only in their last six
// bits count as equal. Those lie next to each other, in runs of keys whose other bits agree, and
// one pass of insertion sort by the rule itself orders each run without moving anything across
// runs (a key of an earlier run belongs to a larger magnitude).
void rank_block(const detail::Block& magnitude, std::uint8_t* ranks) {
  const auto& order = zig_zag();
  constexpr std::uint64_t kLow = 63;
  detail::Block keys;
  for (int i = 0; i < kCoefficients; ++i) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude[order[i]]);
    keys[i] = std::bit_cast<double>((bits & ~kLow) | (kLow - i));
  }
  detail::sort_larger_first(keys);
  std::array<int, kCoefficients> place;  // the zig-zag places, larger first
  for (int i = 0; i < kCoefficients; ++i)
    place[i] = static_cast<int>(kLow - (std::bit_cast<std::uint64_t>(keys[i]) & kLow));
  const auto before = [&](int a, int c) {
    const double x = magnitude[order[a]], y = magnitude[order[c]];
    return x > y || (x == y && a < c);
  };
  for (int j = 1; j < kCoefficients; ++j) {
    const int moving = place[j];
    int i = j;
    for (; i > 0 && before(moving, place[i - 1]); --i) place[i] = place[i - 1];
    place[i] = moving;
  }
  for (int i = 0; i < kCoefficients; ++i) ranks[order[place[i]]] = static_cast<std::uint8_t>(i);
}

// A DFT block's ranks with each conjugate pair as one unit: the units in the order their first
// member comes, each member given the count of positions up to and including its unit, less one.
// Keeping ranks below K then keeps whole units from the largest on, up to the first that does not
// fit.
void rank_pairs_together(std::uint8_t* ranks) {
  std::array<int, kCoefficients> by_rank;
  for (int p = 0; p < kCoefficients; ++p) by_rank[ranks[p]] = p;
  std::array<bool, kCoefficients> placed{};
  int count = 0;
  for (const int p : by_rank) {
    if (placed[p]) continue;
    const int partner = conjugate_partner(p);
    count += partner == p ? 1 : 2;
    placed[p] = placed[partner] = true;
    ranks[p] = ranks[partner] = static_cast<std::uint8_t>(count - 1);
  }
}

// coefficient_symbols into symbols, which has their size.
BLOCKLAB_CLONED void all_symbols(const BlockCoefficients& coefficients, std::int32_t* symbols) {
  const bool complex = coefficients.complex();
  std::array<std::int32_t, kCoefficients> sym_re, sym_im;
  for (int b = 0; b < coefficients.blocks(); ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    if (!complex) {
      symbols_of(coefficients.re.data() + at, symbols + at);
      continue;
    }
    symbols_of(coefficients.re.data() + at, sym_re.data());
    symbols_of(coefficients.im.data() + at, sym_im.data());
    std::int32_t* out = symbols + 2 * at;
    for (int p = 0; p < kCoefficients; ++p) {
      out[2 * p] = sym_re[p];
      out[2 * p + 1] = sym_im[p];
    }
  }
}

}  // namespace

Kernels kernels_of(Kind kind) {
  Kernels k;
  k.kind = kind;
  transform::build_kernels(kind, k.kernel, k.forward, k.inverse);
  return k;
}

BlockCoefficients forward_blocks(picture::ConstMatrixView input, const Kernels& kernels) {
  BlockCoefficients out;
  detail::forward_blocks_into(input, kernels, out);
  return out;
}

void detail::forward_blocks_into(picture::ConstMatrixView input, const Kernels& kernels,
                                 BlockCoefficients& out) {
  out.kind = kernels.kind;
  out.extent = input.extent();
  out.across = std::max(input.width, 0) / kBlock;
  out.down = std::max(input.height, 0) / kBlock;
  const std::size_t n = static_cast<std::size_t>(out.blocks()) * kCoefficients;
  // Every element is written below: storage of the same size is reused as it is.
  out.re.resize(n);
  out.im.resize(kernels.kind == Kind::Dft ? n : 0);
  transform::forward_blocks(input, kernels.refs(), kernels.kind, {out.re.data(), out.im.data()});
}

std::array<int, kCoefficients> jpeg_luminance_table(int quality) {
  quality = std::clamp(quality, 1, 100);
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<int, kCoefficients> table{};
  for (int i = 0; i < kCoefficients; ++i)
    table[i] = std::clamp((kJpegLuminance[i] * scale + 50) / 100, 1, 255);
  return table;
}

std::array<double, kCoefficients> quantiser_steps(const Coding& coding) {
  std::array<double, kCoefficients> steps;
  steps.fill(coding.step);
  if (coding.quantiser == Quantiser::JpegTable) {
    const auto table = jpeg_luminance_table(coding.quality);
    // The table's rows are vertical frequencies; a block's s runs along x.
    for (int s = 0; s < kBlock; ++s)
      for (int t = 0; t < kBlock; ++t) steps[kBlock * s + t] = table[kBlock * t + s];
  }
  return steps;
}

const std::array<int, kCoefficients>& zig_zag() {
  static const std::array<int, kCoefficients> order = make_zig_zag();
  return order;
}

KeepMask zig_zag_mask(int k) {
  KeepMask mask{};
  for (int i = 0; i < std::clamp(k, 0, kCoefficients); ++i)
    mask[zig_zag()[i] / kBlock][zig_zag()[i] % kBlock] = true;
  return mask;
}

int zonal_keep(const KeepMask& mask) {
  for (int n = 1; n <= kBlock; ++n)
    if (mask == transform::zonal_mask(n)) return n;
  return 0;
}

std::string mask_text(const KeepMask& mask) {
  std::string out;
  for (int t = 0; t < kBlock; ++t) {
    if (t) out += '/';
    for (int s = 0; s < kBlock; ++s) out += mask[s][t] ? '1' : '0';
  }
  return out;
}

std::optional<KeepMask> mask_of(std::string_view text) {
  constexpr std::size_t kLength = kBlock * (kBlock + 1) - 1;  // eight rows and seven slashes
  if (text.size() != kLength) return std::nullopt;
  KeepMask mask{};
  for (int t = 0; t < kBlock; ++t) {
    for (int s = 0; s < kBlock; ++s) {
      const char c = text[static_cast<std::size_t>(t * (kBlock + 1) + s)];
      if (c != '0' && c != '1') return std::nullopt;
      mask[s][t] = c == '1';
    }
    if (t + 1 < kBlock && text[static_cast<std::size_t>(t * (kBlock + 1) + kBlock)] != '/')
      return std::nullopt;
  }
  return mask;
}

std::vector<std::uint8_t> magnitude_ranks(const BlockCoefficients& coefficients) {
  std::vector<std::uint8_t> ranks(coefficients.re.size());
  const bool complex = coefficients.complex();
  detail::Block magnitude;  // squared, by position
  for (int b = 0; b < coefficients.blocks(); ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    for (int p = 0; p < kCoefficients; ++p) {
      const double re = coefficients.re[at + p];
      const double im = complex ? coefficients.im[at + p] : 0.0;
      magnitude[p] = re * re + im * im;
    }
    // A pair ranks by its earlier member: both members are then equal, and next to each other
    // among any others of that magnitude but for the zig-zag places between them.
    if (complex)
      for (const ConjugatePair& pair : conjugate_pairs())
        magnitude[pair.later] = magnitude[pair.earlier];
    const bool finite = count_where([&](int p) { return !(magnitude[p] <= kLargest); }) == 0;
    std::uint8_t* block_ranks = ranks.data() + at;
    if (finite)
      rank_block(magnitude, block_ranks);
    else
      rank_block_by_sort(magnitude, block_ranks);
    if (complex) rank_pairs_together(block_ranks);
  }
  return ranks;
}

Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding) {
  return code_blocks(coefficients, kernels, coding, {});
}

Coded code_blocks(const BlockCoefficients& coefficients, const Kernels& kernels,
                  const Coding& coding, const std::vector<std::uint8_t>& ranks) {
  Coded coded;
  code_blocks_into(coefficients, kernels, coding, ranks, coded);
  return coded;
}

std::vector<std::int32_t> coefficient_symbols(const BlockCoefficients& coefficients) {
  std::vector<std::int32_t> symbols(coefficients.re.size() * (coefficients.complex() ? 2 : 1));
  all_symbols(coefficients, symbols.data());
  return symbols;
}

void code_blocks_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const Coding& coding, const std::vector<std::uint8_t>& ranks, Coded& coded) {
  code_blocks_into(coefficients, kernels, coding, ranks, {}, coded);
}

void code_blocks_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const Coding& coding, const std::vector<std::uint8_t>& ranks,
                      const std::vector<std::int32_t>& symbols, Coded& coded) {
  check(coefficients, coding);
  if (coding.method == Method::Threshold && ranks.size() != coefficients.re.size())
    return code_blocks_into(coefficients, kernels, coding, magnitude_ranks(coefficients), symbols,
                            coded);
  const std::size_t symbol_count = coefficients.re.size() * (coefficients.complex() ? 2 : 1);
  if (coding.method != Method::Quantise && symbols.size() != symbol_count)
    return code_blocks_into(coefficients, kernels, coding, ranks, coefficient_symbols(coefficients),
                            coded);
  coded.kept.kind = coefficients.kind;
  coded.kept.extent = coefficients.extent;
  coded.kept.across = coefficients.across;
  coded.kept.down = coefficients.down;
  // choose writes every element.
  coded.kept.re.resize(coefficients.re.size());
  coded.kept.im.resize(coefficients.im.size());
  coded.symbols.resize(symbol_count);
  coded.nonzero.assign(coefficients.blocks(), 0);
  choose(coding, ranks, symbols, coefficients, coded.kept, coded.symbols.data(),
         coded.nonzero.data());
  rebuild(coded.kept, kernels, coded.output);
}

picture::DynamicMatrix run_rebuild(const BlockCoefficients& coefficients, const Kernels& kernels,
                                   const KeepMask& mask) {
  BlockCoefficients kept;
  picture::DynamicMatrix output;
  run_rebuild_into(coefficients, kernels, mask, kept, output);
  return output;
}

picture::DynamicMatrix run_rebuild(picture::ConstMatrixView input, Kind kind,
                                   const KeepMask& mask) {
  const Kernels kernels = kernels_of(kind);
  return run_rebuild(forward_blocks(input, kernels), kernels, mask);
}

void run_rebuild_into(const BlockCoefficients& coefficients, const Kernels& kernels,
                      const KeepMask& mask, BlockCoefficients& kept,
                      picture::DynamicMatrix& output) {
  kept.kind = coefficients.kind;
  kept.extent = coefficients.extent;
  kept.across = coefficients.across;
  kept.down = coefficients.down;
  kept.re.resize(coefficients.re.size());
  kept.im.resize(coefficients.im.size());
  const auto keep = mask_bytes(mask);
  for (int b = 0; b < coefficients.blocks(); ++b) {
    const BlockAt at = block_at(coefficients, kept, b);
    keep_where(keep.data(), at.from_re, at.re);
    if (at.im) keep_where(keep.data(), at.from_im, at.im);
  }
  rebuild(kept, kernels, output);
}

}  // namespace blocklab::study
