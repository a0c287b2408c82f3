// Rate, distortion and compaction. The rate's histograms are dense arrays over each position's
// range of symbols, so that a figure for every setting of a rate-distortion family stays cheap.
#include "study/figures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "study/block_math.h"
#include "support/vector_builds.h"

namespace blocklab::study {
namespace {

// The entropy in bits of the symbols at[0], at[step], ... (count of them), which lie in lo..hi.
double symbol_entropy(const std::int32_t* at, std::ptrdiff_t step, int count, std::int32_t lo,
                      std::int32_t hi, std::vector<long>& histogram) {
  if (count <= 0 || lo == hi) return 0.0;
  const std::int64_t range = static_cast<std::int64_t>(hi) - lo + 1;
  if (range <= 4 * static_cast<std::int64_t>(count) + 1024) {
    histogram.assign(static_cast<std::size_t>(range), 0);
    for (int i = 0; i < count; ++i) ++histogram[at[i * step] - lo];
    return entropy_bits(histogram);
  }
  // Few symbols spread wide: count runs of the sorted values.
  std::vector<std::int32_t> values(count);
  for (int i = 0; i < count; ++i) values[i] = at[i * step];
  std::sort(values.begin(), values.end());
  histogram.clear();
  for (int i = 0; i < count;) {
    int j = i;
    while (j < count && values[j] == values[i]) ++j;
    histogram.push_back(j - i);
    i = j;
  }
  return entropy_bits(histogram);
}

// The least and greatest symbol of each column (a position's part) in one pass over the rows of
// symbols, one row per block; the loop runs on vectors.
BLOCKLAB_CLONED void symbol_ranges(const std::int32_t* __restrict symbols, int blocks, int columns,
                                   std::int32_t* __restrict lo, std::int32_t* __restrict hi) {
  if (blocks <= 0) return;
  std::copy(symbols, symbols + columns, lo);
  std::copy(symbols, symbols + columns, hi);
  for (int b = 1; b < blocks; ++b) {
    const std::int32_t* row = symbols + static_cast<std::size_t>(b) * columns;
    for (int c = 0; c < columns; ++c) {
      lo[c] = std::min(lo[c], row[c]);
      hi[c] = std::max(hi[c], row[c]);
    }
  }
}

// counts[base[c] + symbol] counts the symbols of each of the columns used[0..used_count) over the
// rows of symbols, one row per block.
BLOCKLAB_CLONED void count_symbols(const std::int32_t* symbols, int blocks, int columns,
                                   const int* used, int used_count, const std::int64_t* base,
                                   std::int32_t* counts) {
  for (int b = 0; b < blocks; ++b) {
    const std::int32_t* row = symbols + static_cast<std::size_t>(b) * columns;
    for (int i = 0; i < used_count; ++i) {
      const int c = used[i];
      ++counts[base[c] + row[c]];
    }
  }
}

// entropy_bits of the histogram counts[0..size), whose counts add up to n > 0: the same terms
// c log2 c of the bins that are not empty, added in bin order, without copying the counts.
double count_entropy(const std::int32_t* counts, std::int64_t size, int n) {
  double sum = 0.0;
  for (std::int64_t i = 0; i < size; ++i) {
    const double c = static_cast<double>(counts[i]);
    if (counts[i] > 0) sum += c * std::log2(c);
  }
  const double total = static_cast<double>(n);
  return std::max(0.0, std::log2(total) - sum / total);
}

// The rate from the entropy of each column, column_bits(c) for column c (the position's part):
// the positions' bits, each the sum of its parts', added in position order. Over no block there
// is no rate.
template <class ColumnBits>
Rate rate_from(bool complex, int blocks, const std::vector<std::uint8_t>& nonzero,
               const ColumnBits& column_bits) {
  Rate rate;
  rate.blocks = blocks;
  if (blocks <= 0) {
    rate.position_bits.fill(std::numeric_limits<double>::quiet_NaN());
    rate.bits_per_pixel = rate.nonzero_per_block = std::numeric_limits<double>::quiet_NaN();
    return rate;
  }
  const int per = complex ? 2 : 1;
  double total = 0.0;
  for (int p = 0; p < kCoefficients; ++p) {
    double bits = 0.0;
    for (int part = 0; part < per; ++part) bits += column_bits(per * p + part);
    rate.position_bits[p] = bits;
    total += bits;
  }
  rate.bits_per_pixel = total / kCoefficients;
  long count = 0;
  for (const auto n : nonzero) count += n;
  rate.nonzero_per_block = static_cast<double>(count) / blocks;
  return rate;
}

}  // namespace

double entropy_bits(const std::vector<long>& histogram) {
  double n = 0.0;
  for (const long c : histogram) n += static_cast<double>(c);
  if (n <= 0.0) return 0.0;
  double sum = 0.0;
  for (const long c : histogram)
    if (c > 0) sum += static_cast<double>(c) * std::log2(static_cast<double>(c));
  return std::max(0.0, std::log2(n) - sum / n);
}

Rate rate_of(const Coded& coded) {
  const int blocks = coded.kept.blocks();
  const bool complex = coded.kept.complex();
  const int per = complex ? 2 : 1;
  const int columns = per * kCoefficients;
  std::array<std::int32_t, 2 * kCoefficients> lo{}, hi{};
  symbol_ranges(coded.symbols.data(), blocks, columns, lo.data(), hi.data());
  // The histograms of the columns whose symbols span few values lie one after another in counts,
  // filled in one pass over the blocks that visits only those columns. A column with one value
  // has no entropy; one with few symbols spread wide is worked out on its own. A DFT position
  // rebuilt from its partner sends symbols of 0 only, and so counts nothing.
  std::array<std::int64_t, 2 * kCoefficients> base{};
  std::array<bool, 2 * kCoefficients> dense{};
  std::array<int, 2 * kCoefficients> used;
  int used_count = 0;
  std::int64_t size = 0;
  for (int c = 0; c < columns; ++c) {
    const std::int64_t range = static_cast<std::int64_t>(hi[c]) - lo[c] + 1;
    dense[c] = range > 1 && range <= 4 * static_cast<std::int64_t>(blocks) + 1024;
    if (!dense[c]) continue;
    base[c] = size - lo[c];
    size += range;
    used[used_count++] = c;
  }
  std::vector<std::int32_t> counts(static_cast<std::size_t>(size), 0);
  count_symbols(coded.symbols.data(), blocks, columns, used.data(), used_count, base.data(),
                counts.data());
  std::vector<long> histogram;
  return rate_from(complex, blocks, coded.nonzero, [&](int c) {
    // Every column holds one symbol per block.
    if (dense[c])
      return count_entropy(counts.data() + (base[c] + lo[c]),
                           static_cast<std::int64_t>(hi[c]) - lo[c] + 1, blocks);
    return symbol_entropy(coded.symbols.data() + c, columns, blocks, lo[c], hi[c], histogram);
  });
}

namespace detail {

KeptRate::KeptRate(const BlockCoefficients& coefficients, const std::vector<std::int32_t>& symbols)
    : symbols_(symbols.data()),
      blocks_(coefficients.blocks()),
      per_(coefficients.complex() ? 2 : 1) {
  const int columns = per_ * kCoefficients;
  std::array<std::int32_t, 2 * kCoefficients> lo{}, hi{};
  symbol_ranges(symbols_, blocks_, columns, lo.data(), hi.data());
  std::int64_t size = 0;
  for (int c = 0; c < columns; ++c) {
    // Dropped coefficients count as 0.
    lo[c] = std::min(lo[c], 0);
    hi[c] = std::max(hi[c], 0);
    const std::int64_t range = static_cast<std::int64_t>(hi[c]) - lo[c] + 1;
    usable_ = usable_ && range <= 4 * static_cast<std::int64_t>(blocks_) + 1024;
    first_[c] = size;
    zero_[c] = size - lo[c];
    size += range;
  }
  first_[columns] = size;
  if (usable_) counts_.resize(static_cast<std::size_t>(size));
  reset();
}

void KeptRate::reset() {
  std::fill(counts_.begin(), counts_.end(), 0);
  for (int c = 0; c < per_ * kCoefficients; ++c) {
    if (usable_) counts_[zero_[c]] = blocks_;
    distinct_[c] = blocks_ > 0 ? 1 : 0;
  }
  kept_ = {};
  largest_ = 0;
  next_.assign(static_cast<std::size_t>(std::max(blocks_, 0)), 0);
}

// Moves each part's count from the bin of 0 to the bin of its symbol (back to the same bin for a
// symbol of 0), without branches: which symbols are 0 follows no pattern.
inline void KeptRate::keep(int block, int position) {
  const std::int32_t* row = symbols_ + static_cast<std::size_t>(block) * per_ * kCoefficients;
  for (int part = 0; part < per_; ++part) {
    const int c = per_ * position + part;
    std::int32_t* zero = counts_.data() + zero_[c];
    distinct_[c] -= --*zero == 0 ? 1 : 0;
    distinct_[c] += ++zero[row[c]] == 1 ? 1 : 0;
  }
}

void KeptRate::keep_mask(const KeepMask& mask) {
  if (!usable_) return;
  const auto bit = [](int p) { return std::uint64_t{1} << p; };
  std::uint64_t bits = 0;
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t)
      if (mask[s][t]) bits |= bit(kBlock * s + t);
  // The positions that send symbols: a DFT's later partner is rebuilt when both are kept.
  std::uint64_t sent = bits;
  if (per_ == 2)
    for (const ConjugatePair& pair : conjugate_pairs())
      if ((bits & bit(pair.earlier)) && (bits & bit(pair.later))) sent &= ~bit(pair.later);
  if (largest_ > 0 || (kept_ & ~sent) != 0) reset();
  const std::uint64_t added = sent & ~kept_;
  for (int b = 0; b < blocks_; ++b)
    for (std::uint64_t left = added; left != 0; left &= left - 1) keep(b, std::countr_zero(left));
  kept_ = sent;
}

void KeptRate::keep_largest(const std::vector<std::uint8_t>& ranks, int largest) {
  if (!usable_) return;
  largest = std::clamp(largest, 0, kCoefficients);
  if (kept_ != 0 || largest < largest_) reset();
  if (order_.empty() && blocks_ > 0) {
    // Each block's positions that send symbols, by rank: a DFT's later partner is kept with its
    // earlier one (magnitude_ranks gives both one rank) and never sends any.
    std::vector<int> sending;
    for (int p = 0; p < kCoefficients; ++p)
      if (per_ == 1 || conjugate_partner(p) >= p) sending.push_back(p);
    sending_ = static_cast<int>(sending.size());
    order_.resize(static_cast<std::size_t>(blocks_) * sending_);
    for (int b = 0; b < blocks_; ++b) {
      const std::uint8_t* block_ranks = ranks.data() + static_cast<std::size_t>(b) * kCoefficients;
      std::uint8_t* order = order_.data() + static_cast<std::size_t>(b) * sending_;
      for (int i = 0; i < sending_; ++i) order[i] = static_cast<std::uint8_t>(sending[i]);
      std::stable_sort(order, order + sending_, [&](std::uint8_t x, std::uint8_t y) {
        return block_ranks[x] < block_ranks[y];
      });
    }
  }
  for (int b = 0; b < blocks_; ++b) {
    const std::uint8_t* block_ranks = ranks.data() + static_cast<std::size_t>(b) * kCoefficients;
    const std::uint8_t* order = order_.data() + static_cast<std::size_t>(b) * sending_;
    int& next = next_[b];
    for (; next < sending_ && block_ranks[order[next]] < largest; ++next) keep(b, order[next]);
  }
  largest_ = largest;
}

Rate KeptRate::rate(const std::vector<std::uint8_t>& nonzero) const {
  // Only the bins from the column's least to its greatest symbol hold counts; those before and
  // after are empty and add no terms. A column of one value has no entropy.
  return rate_from(per_ == 2, blocks_, nonzero, [&](int c) {
    if (distinct_[c] <= 1) return 0.0;
    return count_entropy(counts_.data() + first_[c], first_[c + 1] - first_[c], blocks_);
  });
}

}  // namespace detail

namespace {

// The area of input's whole blocks.
picture::ConstMatrixView whole_blocks(picture::ConstMatrixView v, picture::Extent of) {
  const int w = std::max(of.width, 0) / kBlock * kBlock;
  const int h = std::max(of.height, 0) / kBlock * kBlock;
  return v.part(0, 0, w, h);
}

}  // namespace

double whole_block_mse(picture::ConstMatrixView input, picture::ConstMatrixView output) {
  const picture::ConstMatrixView in = whole_blocks(input, input.extent());
  if (in.width == 0 || in.height == 0) return std::numeric_limits<double>::quiet_NaN();
  return analysis::mean_squared_error(in, whole_blocks(output, input.extent()));
}

std::vector<double> whole_block_mses(picture::ConstMatrixView input,
                                     std::span<const picture::ConstMatrixView> outputs) {
  const picture::ConstMatrixView in = whole_blocks(input, input.extent());
  if (in.width == 0 || in.height == 0)
    return std::vector<double>(outputs.size(), std::numeric_limits<double>::quiet_NaN());
  std::vector<picture::ConstMatrixView> out;
  for (const auto& o : outputs) out.push_back(whole_blocks(o, input.extent()));
  return analysis::mean_squared_errors(in, out);
}

double psnr_255(double mse) {
  if (mse == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(analysis::kPeak255Squared / mse);
}

Distortion distortion_of(picture::ConstMatrixView input, picture::ConstMatrixView output,
                         bool window) {
  analysis::ErrorSums sums;
  if (window) sums = analysis::error_sums(input, std::span(&output, 1))[0];
  return distortion_from(input.extent(), whole_block_mse(input, output), window ? &sums : nullptr);
}

Distortion distortion_from(picture::Extent extent, double mse,
                           const analysis::ErrorSums* window_sums) {
  Distortion d;
  d.cells = static_cast<long>(std::max(extent.width, 0) / kBlock * kBlock) *
            (std::max(extent.height, 0) / kBlock * kBlock);
  d.mse = mse;
  d.psnr = psnr_255(d.mse);
  if (!window_sums) return d;
  try {
    d.window = analysis::figures_of(*window_sums, extent,
                                    [&](std::string_view) { d.log10_notice = true; });
  } catch (const analysis::ArithmeticError& e) {
    d.window_error = e.what();
  }
  return d;
}

std::string_view Compaction::undefined() const {
  if (defined()) return {};
  return whole_blocks == 0 ? text::kNoWholeBlock : text::kNoEnergy;
}

namespace {

// One block's shares and leftovers, added to the sums. energy is by position and total > 0.
struct CompactionSums {
  std::array<double, kBlock> zonal{}, zonal_left{};
  std::array<double, kCoefficients> largest{}, largest_left{};

  void add(std::array<double, kCoefficients> energy, double total) {
    const double share = 1.0 / total;
    // The top-left n x n grows by row n - 1 and column n - 1 of the n x n square, its ring; what
    // lies outside it is the rings beyond, summed from the outermost in.
    std::array<double, kBlock> ring{};
    double part = 0.0;
    for (int n = 1; n <= kBlock; ++n) {
      const auto add_term = [&](int p) {
        part += energy[p];
        ring[n - 1] += energy[p];
      };
      for (int t = 0; t < n; ++t) add_term(kBlock * (n - 1) + t);
      for (int s = 0; s + 1 < n; ++s) add_term(kBlock * s + n - 1);
      zonal[n - 1] += part * share;
    }
    double outside = 0.0;
    for (int n = kBlock; n >= 1; --n) {
      zonal_left[n - 1] += outside * share;
      outside += ring[n - 1];
    }
    detail::sort_larger_first(energy);  // total > 0: no energy is NaN
    part = 0.0;
    for (int k = 0; k < kCoefficients; ++k) {
      part += energy[k];
      largest[k] += part * share;
    }
    // The leftover of the K largest sums the smallest first, so that tiny remainders stay exact.
    double left = 0.0;
    for (int k = kCoefficients - 1; k >= 0; --k) {
      largest_left[k] += left * share;
      left += energy[k];
    }
  }
};

template <std::size_t N>
void mean_of(const std::array<double, N>& sums, int blocks, std::array<double, N>& out) {
  for (std::size_t i = 0; i < N; ++i)
    out[i] = blocks > 0 ? sums[i] / blocks : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

Compaction compaction_of(const BlockCoefficients& coefficients) {
  Compaction c;
  c.kind = coefficients.kind;
  c.whole_blocks = coefficients.blocks();
  CompactionSums sums;
  std::array<double, kCoefficients> energy;
  const bool complex = coefficients.complex();
  for (int b = 0; b < coefficients.blocks(); ++b) {
    const std::size_t at = static_cast<std::size_t>(b) * kCoefficients;
    const double* re = coefficients.re.data() + at;
    const double* im = complex ? coefficients.im.data() + at : nullptr;
    double total = 0.0;
    for (int p = 0; p < kCoefficients; ++p) {
      energy[p] = re[p] * re[p] + (im ? im[p] * im[p] : 0.0);
      total += energy[p];
    }
    if (!(total > 0.0)) continue;
    ++c.blocks;
    sums.add(energy, total);
  }
  mean_of(sums.zonal, c.blocks, c.zonal);
  mean_of(sums.zonal_left, c.blocks, c.zonal_left);
  mean_of(sums.largest, c.blocks, c.largest);
  mean_of(sums.largest_left, c.blocks, c.largest_left);
  return c;
}

}  // namespace blocklab::study
