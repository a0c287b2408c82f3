// The block pipeline used by every front end: the same sums as run_blocks_plain, each element's
// terms added for k = 0, 1, ... in turn, vectorised across the column index t of each 8x8 product
// (never inside one element's k-sum), built for several instruction sets with Highway and picked
// at run time; large runs are split by block columns across threads. The results are those of the
// plain loops bit for bit, for the reasons below.
//
// Zeros. In round-to-nearest x + y is -0.0 only when x and y are both -0.0 (exact cancellation
// gives +0.0), so a plain sum, which starts at +0.0, is never -0.0, and adding +0.0 or -0.0 to a
// sum that is not -0.0 leaves it unchanged. The kernel entries are finite (run_blocks falls back to
// the plain loops otherwise), so a product of a kernel entry and a zero is a zero.
//
// Leading zero. The fast sums start with their first term instead of +0.0 + first term. Such a sum
// is -0.0 while every term so far is -0.0 and from the first other term on equals the plain one,
// so it differs from the plain sum at most by being -0.0 where that is +0.0. A stage whose input
// differs only so gets terms that differ at most in the sign of a zero (a product, or a difference
// or sum of two products, of values that agree up to the sign of zeros), which again changes the
// sum only between -0.0 and +0.0. So every value agrees with the plain one up to the sign of a
// zero, and each stored value is made +0.0 where it is a zero: by the clamp, or by adding +0.0,
// which turns -0.0 into +0.0 and keeps any other value.
//
// Skipped terms (the steps as pipeline_plain.cpp names them). In mode Roundtrip a row of the
// coefficients that the mask drops whole is not computed in the forward rows step, nor a column
// it drops whole in the forward columns step; the inverse rows step leaves out the terms k of the
// dropped rows and the inverse columns step those of dropped columns (the work matrix's column k
// is then a sum of zeros). Kept rows and columns are packed in order, so every sum still adds its
// remaining terms for rising k; leaving out zero terms changes a sum at most between -0.0 and
// +0.0 (as above), which the store undoes. The mask step zeroes what the kept rows and columns
// hold of dropped coefficients; the top-left N x N masks hold none and skip it. inverse_blocks
// does the same block by block: a block whose coefficients outside the top-left 2 x 2 (or 4 x 4)
// are all zeros, +0.0 or -0.0, is rebuilt from the terms k < 2 (or k < 4) of both steps only.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transform/pipeline.cpp"
#ifndef HWY_DISABLED_TARGETS
// SSSE3 machines without SSE4 are rare enough not to pay for another build of the kernels; the
// code takes its lane count as known when it is compiled, which scalable vector sets do not give.
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef BLOCKLAB_TRANSFORM_PIPELINE_SHARED
#define BLOCKLAB_TRANSFORM_PIPELINE_SHARED

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/threads.h"
#include "transform/pipeline.h"
#include "transform/pipeline_paths.h"

namespace blocklab::transform::fast {

// The kernels of a run laid out for row-by-vector products: a matrix A indexed [s][k] at
// [8 s + k] is broadcast one element at a time, a matrix B indexed [k][t] at [8 k + t] is loaded
// as rows of t. Only the kept rows S_0 < S_1 < ... of the coefficients and their kept columns
// T_0 < T_1 < ... are computed (all eight of each in Transform mode); the tables hold what those
// need, packed: i counts kept rows, j kept columns, and unused entries are zero.
struct Job {
  picture::ConstMatrixView in;
  picture::MatrixView out;
  Kind kind = Kind::Dft;
  Mode mode = Mode::Roundtrip;
  bool plus = false;
  int rows = kBlock, columns = kBlock;  // how many rows and columns of the coefficients are kept
  int zonal = 0;                        // N when the mask is the top-left N x N, else 0
  // [8 i + j]: 1.0 where kept row i and kept column j meet at a coefficient the mask keeps
  alignas(64) double keep[kCells];
  alignas(64) double t_rows[kCells];   // forward rows:      [8 i + k] = T[S_i][k]
  alignas(64) double t_cols[kCells];   // forward columns:   [8 k + j] = T[T_j][k]
  alignas(64) double ti_rows[kCells];  // inverse rows:      [8 s + i] = T[S_i][s]
  alignas(64) double ti_cols[kCells];  // inverse columns:   [8 j + t] = T[T_j][t]
  alignas(64) double f_re[kCells];     // forward rows:      [8 i + k] = F[S_i][k]
  alignas(64) double f_im[kCells];
  alignas(64) double ft_re[kCells];  // forward columns:   [8 k + j] = F[T_j][k]
  alignas(64) double ft_im[kCells];
  alignas(64) double ir_re[kCells];  // inverse rows:      [8 s + i] = I[S_i][s]
  alignas(64) double ir_im[kCells];
  alignas(64) double ic_re[kCells];  // inverse columns:   [8 j + t] = I[t][T_j]
  alignas(64) double ic_im[kCells];
  // The coefficient store of forward_blocks and inverse_blocks.
  BlockStore store;
  ConstBlockStore source;
  int down = 0;
};

}  // namespace blocklab::transform::fast

#endif  // BLOCKLAB_TRANSFORM_PIPELINE_SHARED

HWY_BEFORE_NAMESPACE();
namespace blocklab::transform::fast::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<double, kBlock>;
using V = hn::Vec<D>;
constexpr int kLanes = static_cast<int>(hn::MaxLanes(D()));
constexpr int kParts = kBlock / kLanes;  // vectors per row of 8

// A count known when the code is compiled (the zonal masks' N, and the full 8) or only at run
// time (any other mask): the loops below take either.
template <int N>
using Fixed = std::integral_constant<int, N>;
constexpr int parts_for(int columns) { return (columns + kLanes - 1) / kLanes; }
template <int N>
constexpr Fixed<parts_for(N)> parts_of(Fixed<N>) {
  return {};
}
constexpr int parts_of(int columns) { return parts_for(columns); }
using All = Fixed<kBlock>;
using AllParts = Fixed<kParts>;

// The clamp of a value that may be -0.0 where the plain one is +0.0, as the plain loop stores it:
// a value above 255 becomes 255, one that is not above 0 (NaN, negatives and both zeros) becomes
// +0.0. The minimum sees no NaN, so every instruction set gives the same result.
HWY_INLINE V clamp(V v) {
  const D d;
  return hn::Min(hn::IfThenElseZero(v > hn::Zero(d), v), hn::Set(d, 255.0));
}

// R[s][t] = sum over k < terms of A[s][k] * B[k][t], for rows s < rows and the first parts
// vectors of t; B's row k starts at b + k * b_stride. store(s, j, v) takes vector j of row s.
template <class Rows, class Terms, class Parts, class Store>
HWY_INLINE void product(Rows rows, Terms terms, Parts parts, const double* HWY_RESTRICT a,
                        const double* HWY_RESTRICT b, std::ptrdiff_t b_stride, const Store& store) {
  const D d;
  for (int s = 0; s < rows; ++s)
    for (int j = 0; j < parts; ++j) {
      V sum = hn::Mul(hn::Set(d, a[kBlock * s]), hn::LoadU(d, b + j * kLanes));
      for (int k = 1; k < terms; ++k)
        sum = hn::Add(sum, hn::Mul(hn::Set(d, a[kBlock * s + k]),
                                   hn::LoadU(d, b + k * b_stride + j * kLanes)));
      store(s, j, sum);
    }
}

// The same with a complex A (split into parts) and a real B: each term is (a.re b, a.im b).
template <class Rows, class Store>
HWY_INLINE void product_complex_real(Rows rows, const double* HWY_RESTRICT a_re,
                                     const double* HWY_RESTRICT a_im, const double* HWY_RESTRICT b,
                                     std::ptrdiff_t b_stride, const Store& store) {
  const D d;
  for (int s = 0; s < rows; ++s)
    for (int j = 0; j < kParts; ++j) {
      const V x0 = hn::LoadU(d, b + j * kLanes);
      V re = hn::Mul(hn::Set(d, a_re[kBlock * s]), x0);
      V im = hn::Mul(hn::Set(d, a_im[kBlock * s]), x0);
      for (int k = 1; k < kBlock; ++k) {
        const V x = hn::LoadU(d, b + k * b_stride + j * kLanes);
        re = hn::Add(re, hn::Mul(hn::Set(d, a_re[kBlock * s + k]), x));
        im = hn::Add(im, hn::Mul(hn::Set(d, a_im[kBlock * s + k]), x));
      }
      store(s, j, re, im);
    }
}

// The same with complex A and B: each term is (a.re b.re - a.im b.im, a.re b.im + a.im b.re);
// with kImaginary false only the real parts are summed.
template <bool kImaginary, class Rows, class Terms, class Parts, class Store>
HWY_INLINE void product_complex(Rows rows, Terms terms, Parts parts,
                                const double* HWY_RESTRICT a_re, const double* HWY_RESTRICT a_im,
                                const double* HWY_RESTRICT b_re, const double* HWY_RESTRICT b_im,
                                const Store& store) {
  const D d;
  for (int s = 0; s < rows; ++s)
    for (int j = 0; j < parts; ++j) {
      V re = hn::Zero(d), im = hn::Zero(d);
      for (int k = 0; k < terms; ++k) {
        const V ar = hn::Set(d, a_re[kBlock * s + k]);
        const V ai = hn::Set(d, a_im[kBlock * s + k]);
        const V br = hn::LoadU(d, b_re + kBlock * k + j * kLanes);
        const V bi = hn::LoadU(d, b_im + kBlock * k + j * kLanes);
        const V term_re = hn::Sub(hn::Mul(ar, br), hn::Mul(ai, bi));
        re = k == 0 ? term_re : hn::Add(re, term_re);
        if constexpr (kImaginary) {
          const V term_im = hn::Add(hn::Mul(ar, bi), hn::Mul(ai, br));
          im = k == 0 ? term_im : hn::Add(im, term_im);
        }
      }
      store(s, j, re, im);
    }
}

// Makes the compiler keep a stage's result in memory: the next stage then broadcasts each element
// straight from memory inside its multiplication, instead of holding the matrix in registers and
// spending a shuffle on every broadcast. Measured, this pays only for the full-size roundtrips
// of the real path (N = 7 and 8) and costs up to a fifth of the time for small N.
HWY_INLINE void through_memory() {
#if defined(__GNUC__)
  __asm__ __volatile__("" ::: "memory");
#endif
}

// Mask, on the packed coefficients as the forward columns store them: the kept rows and columns
// cross at coefficients the mask drops only when it is not a product of its rows and columns (a
// triangle, a diagonal); those become +0.0. A zonal mask has none and skips the step.
HWY_INLINE V mask_packed(const Job& job, int i, int j, V v) {
  const D d;
  if (job.zonal != 0) return v;
  return hn::IfThenElseZero(hn::Ne(hn::Load(d, job.keep + kBlock * i + j * kLanes), hn::Zero(d)),
                            v);
}

HWY_INLINE auto keep_in(double* m) {
  return [m](int s, int j, V v) { hn::Store(v, D(), m + kBlock * s + j * kLanes); };
}
HWY_INLINE auto keep_in(double* m_re, double* m_im) {
  return [m_re, m_im](int s, int j, V re, V im) {
    hn::Store(re, D(), m_re + kBlock * s + j * kLanes);
    hn::Store(im, D(), m_im + kBlock * s + j * kLanes);
  };
}

// A block's samples as the products read them: row k is the block's column x0 + k, its 8 values
// down y. The core's column-major matrices are read in place; a view whose columns are not
// contiguous (a row-major NumPy array) is first gathered into buf, value for value, so the
// arithmetic that follows is the same.
struct Samples {
  const double* at;
  std::ptrdiff_t stride;
};
HWY_INLINE Samples samples(const Job& job, int x0, int y0, double* buf) {
  const picture::ConstMatrixView& in = job.in;
  if (in.columns_contiguous()) return {in.column(x0) + y0, in.stride};
  if (in.stride == 1) {
    // Row-major: each of the block's rows is 8 neighbouring values, a column of buf.
    const double* row = &in(x0, y0);
    for (int t = 0; t < kBlock; ++t, row += in.step)
      for (int k = 0; k < kBlock; ++k) buf[kBlock * k + t] = row[k];
  } else {
    for (int k = 0; k < kBlock; ++k)
      for (int t = 0; t < kBlock; ++t) buf[kBlock * k + t] = in(x0 + k, y0 + t);
  }
  return {buf, kBlock};
}

// Transform mode of the real path at (x0, y0): forward rows, forward columns, written at once.
template <bool kPlus>
HWY_INLINE void real_transform(const Job& job, int x0, int y0) {
  const D d;
  HWY_ALIGN double w[kCells];
  double* out = job.out.column(x0) + y0;
  const std::ptrdiff_t out_stride = job.out.stride;
  HWY_ALIGN double gathered[kCells];
  const Samples b = samples(job, x0, y0, gathered);
  product(All(), All(), AllParts(), job.t_rows, b.at, b.stride, keep_in(w));
  product(All(), All(), AllParts(), w, job.t_cols, kBlock, [&](int s, int j, V v) {
    if constexpr (kPlus) {
      hn::StoreU(hn::Trunc(clamp(v)), d, out + s * out_stride + j * kLanes);
    } else {
      // + 0.0 turns the -0.0 of a coefficient in (-1, 0) into +0.0, as the plain loop stores it.
      hn::StoreU(hn::Add(hn::Trunc(v), hn::Zero(d)), d, out + s * out_stride + j * kLanes);
    }
  });
}

// Roundtrip mode of the real path at (x0, y0), over the kept rows and columns.
template <class Rows, class Columns>
HWY_INLINE void real_roundtrip(const Job& job, int x0, int y0, Rows rows, Columns columns) {
  const D d;
  HWY_ALIGN double w[kCells];
  HWY_ALIGN double c[kCells];
  double* out = job.out.column(x0) + y0;
  const std::ptrdiff_t out_stride = job.out.stride;
  const auto used = parts_of(columns);
  const bool through = rows >= 7;
  HWY_ALIGN double gathered[kCells];
  const Samples b = samples(job, x0, y0, gathered);
  product(rows, All(), AllParts(), job.t_rows, b.at, b.stride, keep_in(w));
  if (through) through_memory();
  product(rows, All(), used, w, job.t_cols, kBlock, [&](int i, int j, V v) {
    hn::Store(mask_packed(job, i, j, v), d, c + kBlock * i + j * kLanes);
  });
  product(All(), rows, used, job.ti_rows, c, kBlock, keep_in(w));
  if (through) through_memory();
  product(All(), columns, AllParts(), w, job.ti_cols, kBlock,
          [&](int s, int j, V v) { hn::StoreU(clamp(v), d, out + s * out_stride + j * kLanes); });
}

// Transform mode of the DFT path: the real part of each coefficient, clamped.
HWY_INLINE void dft_transform(const Job& job, int x0, int y0) {
  const D d;
  HWY_ALIGN double w_re[kCells];
  HWY_ALIGN double w_im[kCells];
  double* out = job.out.column(x0) + y0;
  const std::ptrdiff_t out_stride = job.out.stride;
  HWY_ALIGN double gathered[kCells];
  const Samples b = samples(job, x0, y0, gathered);
  product_complex_real(All(), job.f_re, job.f_im, b.at, b.stride, keep_in(w_re, w_im));
  product_complex<false>(
      All(), All(), AllParts(), w_re, w_im, job.ft_re, job.ft_im,
      [&](int s, int j, V re, V) { hn::StoreU(clamp(re), d, out + s * out_stride + j * kLanes); });
}

// Roundtrip mode of the DFT path, over the kept rows and columns.
template <class Rows, class Columns>
HWY_INLINE void dft_roundtrip(const Job& job, int x0, int y0, Rows rows, Columns columns) {
  const D d;
  HWY_ALIGN double w_re[kCells];
  HWY_ALIGN double w_im[kCells];
  HWY_ALIGN double c_re[kCells];
  HWY_ALIGN double c_im[kCells];
  double* out = job.out.column(x0) + y0;
  const std::ptrdiff_t out_stride = job.out.stride;
  const auto used = parts_of(columns);
  HWY_ALIGN double gathered[kCells];
  const Samples b = samples(job, x0, y0, gathered);
  product_complex_real(rows, job.f_re, job.f_im, b.at, b.stride, keep_in(w_re, w_im));
  product_complex<true>(rows, All(), used, w_re, w_im, job.ft_re, job.ft_im,
                        [&](int i, int j, V re, V im) {
                          hn::Store(mask_packed(job, i, j, re), d, c_re + kBlock * i + j * kLanes);
                          hn::Store(mask_packed(job, i, j, im), d, c_im + kBlock * i + j * kLanes);
                        });
  product_complex<true>(All(), rows, used, job.ir_re, job.ir_im, c_re, c_im, keep_in(w_re, w_im));
  product_complex<false>(
      All(), columns, AllParts(), w_re, w_im, job.ic_re, job.ic_im,
      [&](int s, int j, V re, V) { hn::StoreU(clamp(re), d, out + s * out_stride + j * kLanes); });
}

template <class Block>
HWY_INLINE void each_block(int q0, int q1, int down, const Block& block) {
  for (int q = q0; q < q1; ++q)
    for (int r = 0; r < down; ++r) block(kBlock * q, kBlock * r);
}

template <class Rows, class Columns>
void run_roundtrip(const Job& job, int q0, int q1, int down, Rows rows, Columns columns) {
  if (job.kind == Kind::Dft)
    each_block(q0, q1, down, [&](int x, int y) { dft_roundtrip(job, x, y, rows, columns); });
  else
    each_block(q0, q1, down, [&](int x, int y) { real_roundtrip(job, x, y, rows, columns); });
}

// The name of the instruction set this copy of the code was built for.
const char* target_name() { return hwy::TargetName(HWY_TARGET); }

// Block columns q0 .. q1-1, each from block row 0 to down-1.
void run_columns(const Job& job, int q0, int q1, int down) {
  if (job.mode == Mode::Transform) {
    // The mask does not matter in Transform mode: one instance serves every N there.
    if (job.kind == Kind::Dft)
      each_block(q0, q1, down, [&](int x, int y) { dft_transform(job, x, y); });
    else if (job.plus)
      each_block(q0, q1, down, [&](int x, int y) { real_transform<true>(job, x, y); });
    else
      each_block(q0, q1, down, [&](int x, int y) { real_transform<false>(job, x, y); });
    return;
  }
  // Every count of kept rows and columns has its own instance, so that any mask runs with its
  // loops unrolled as the zonal masks do; a zonal mask skips the packed mask step.
  using Instance = void (*)(const Job&, int, int, int);
  static constexpr auto kInstances = []<int... kIndex>(std::integer_sequence<int, kIndex...>) {
    return std::array<Instance, sizeof...(kIndex)>{[](const Job& job, int q0, int q1, int down) {
      run_roundtrip(job, q0, q1, down, Fixed<kIndex / kBlock + 1>(), Fixed<kIndex % kBlock + 1>());
    }...};
  }
  (std::make_integer_sequence<int, kCells>());
  kInstances[kBlock * (job.rows - 1) + job.columns - 1](job, q0, q1, down);
}

// forward_blocks for block columns q0 .. q1-1: forward rows and forward columns into the store,
// each value + 0.0 so that a coefficient is never the -0.0 the leading term can leave.
void forward_columns(const Job& job, int q0, int q1, int down) {
  const D d;
  each_block(q0, q1, down, [&](int x0, int y0) {
    const std::ptrdiff_t at =
        (static_cast<std::ptrdiff_t>(x0 / kBlock) * job.down + y0 / kBlock) * kCells;
    HWY_ALIGN double gathered[kCells];
    const Samples b = samples(job, x0, y0, gathered);
    if (job.kind == Kind::Dft) {
      HWY_ALIGN double w_re[kCells];
      HWY_ALIGN double w_im[kCells];
      product_complex_real(All(), job.f_re, job.f_im, b.at, b.stride, keep_in(w_re, w_im));
      product_complex<true>(
          All(), All(), AllParts(), w_re, w_im, job.ft_re, job.ft_im,
          [&](int s, int j, V re, V im) {
            hn::StoreU(hn::Add(re, hn::Zero(d)), d, job.store.re + at + kBlock * s + j * kLanes);
            hn::StoreU(hn::Add(im, hn::Zero(d)), d, job.store.im + at + kBlock * s + j * kLanes);
          });
    } else {
      HWY_ALIGN double w[kCells];
      product(All(), All(), AllParts(), job.t_rows, b.at, b.stride, keep_in(w));
      product(All(), All(), AllParts(), w, job.t_cols, kBlock, [&](int s, int j, V v) {
        hn::StoreU(hn::Add(v, hn::Zero(d)), d, job.store.re + at + kBlock * s + j * kLanes);
      });
    }
  });
}

// Whether every coefficient of a block in the store outside the top-left N x N is zero (both
// parts, for the DFT). The magnitudes' bits are or-ed together: the result is all zero bits only
// when every value is +0.0 or -0.0 (NaN is not zero).
template <int N>
HWY_INLINE bool inside(const double* HWY_RESTRICT re, const double* HWY_RESTRICT im) {
  const D d;
  auto outside = hn::Zero(d);
  for (int s = 0; s < kBlock; ++s)
    for (int j = 0; j < kParts; ++j) {
      auto v = hn::Abs(hn::LoadU(d, re + kBlock * s + j * kLanes));
      if (im) v = hn::Or(v, hn::Abs(hn::LoadU(d, im + kBlock * s + j * kLanes)));
      // Row s < N: only the columns from N on are outside.
      const int inside_lanes = s < N ? std::clamp(N - j * kLanes, 0, kLanes) : 0;
      v = hn::IfThenZeroElse(hn::FirstN(d, static_cast<std::size_t>(inside_lanes)), v);
      outside = hn::Or(outside, v);
    }
  return hn::AllTrue(d, hn::Eq(outside, hn::Zero(d)));
}

// The inverse steps of one block from the store at re (and im for the DFT) over its top-left
// N x N coefficients: the other terms are zeros and are left out.
template <int N>
HWY_INLINE void inverse_block(const Job& job, const double* re, const double* im, double* out) {
  const D d;
  const std::ptrdiff_t out_stride = job.out.stride;
  const auto write = [&](int s, int j, V v) {
    hn::StoreU(clamp(v), d, out + s * out_stride + j * kLanes);
  };
  const auto n = Fixed<N>();
  const auto parts = parts_of(n);
  if (im) {
    HWY_ALIGN double w_re[kCells];
    HWY_ALIGN double w_im[kCells];
    product_complex<true>(All(), n, parts, job.ir_re, job.ir_im, re, im, keep_in(w_re, w_im));
    product_complex<false>(All(), n, AllParts(), w_re, w_im, job.ic_re, job.ic_im,
                           [&](int s, int j, V real, V) { write(s, j, real); });
  } else {
    HWY_ALIGN double w[kCells];
    product(All(), n, parts, job.ti_rows, re, kBlock, keep_in(w));
    product(All(), n, AllParts(), w, job.ti_cols, kBlock, write);
  }
}

// inverse_blocks for block columns q0 .. q1-1: inverse rows and inverse columns from the store.
void inverse_columns(const Job& job, int q0, int q1, int down) {
  each_block(q0, q1, down, [&](int x0, int y0) {
    const std::ptrdiff_t at =
        (static_cast<std::ptrdiff_t>(x0 / kBlock) * job.down + y0 / kBlock) * kCells;
    double* out = job.out.column(x0) + y0;
    const double* re = job.source.re + at;
    const double* im = job.kind == Kind::Dft ? job.source.im + at : nullptr;
    if (!inside<4>(re, im))
      inverse_block<kBlock>(job, re, im, out);
    else if (!inside<2>(re, im))
      inverse_block<4>(job, re, im, out);
    else
      inverse_block<2>(job, re, im, out);
  });
}

}  // namespace blocklab::transform::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace blocklab::transform {
namespace fast {

HWY_EXPORT(run_columns);
HWY_EXPORT(forward_columns);
HWY_EXPORT(inverse_columns);
HWY_EXPORT(target_name);

namespace {

void dispatch_columns(const Job& job, int q0, int q1, int down) {
  HWY_DYNAMIC_DISPATCH(run_columns)(job, q0, q1, down);
}

// The built targets this processor runs, best first, read before any test pins one.
const std::vector<std::int64_t>& targets() {
  static const std::vector<std::int64_t> list = hwy::SupportedAndGeneratedTargets();
  return list;
}

bool finite(const RealMatrix8& m) {
  for (const auto& row : m)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

bool finite(const ComplexMatrix8& m) {
  for (const auto& row : m)
    for (const Complex& z : row)
      if (!std::isfinite(z.re) || !std::isfinite(z.im)) return false;
  return true;
}

// The kept rows and columns of the mask, whether it is a zonal one, and the packed tables.
void lay_out(const KernelRefs& kernels, const KeepMask& mask, Job& job) {
  int rows[kBlock], columns[kBlock];
  job.rows = job.columns = 0;
  for (int s = 0; s < kBlock; ++s) {
    bool row = false, column = false;
    for (int t = 0; t < kBlock; ++t) {
      row = row || mask[s][t];
      column = column || mask[t][s];
    }
    if (row) rows[job.rows++] = s;
    if (column) columns[job.columns++] = s;
  }
  job.zonal = 0;
  for (int n = 1; n <= kBlock; ++n)
    if (mask == zonal_mask(n)) job.zonal = n;
  for (int i = 0; i < kCells; ++i) {
    job.t_rows[i] = job.t_cols[i] = job.ti_rows[i] = job.ti_cols[i] = 0.0;
    job.f_re[i] = job.f_im[i] = job.ft_re[i] = job.ft_im[i] = 0.0;
    job.ir_re[i] = job.ir_im[i] = job.ic_re[i] = job.ic_im[i] = 0.0;
    job.keep[i] = 0.0;
  }
  const auto& T = kernels.kernel;
  const auto& F = kernels.forward;
  const auto& I = kernels.inverse;
  for (int i = 0; i < job.rows; ++i)
    for (int k = 0; k < kBlock; ++k) {
      const int S = rows[i];
      job.t_rows[kBlock * i + k] = T[S][k];
      job.ti_rows[kBlock * k + i] = T[S][k];
      job.f_re[kBlock * i + k] = F[S][k].re;
      job.f_im[kBlock * i + k] = F[S][k].im;
      job.ir_re[kBlock * k + i] = I[S][k].re;
      job.ir_im[kBlock * k + i] = I[S][k].im;
    }
  for (int j = 0; j < job.columns; ++j)
    for (int k = 0; k < kBlock; ++k) {
      const int C = columns[j];
      job.t_cols[kBlock * k + j] = T[C][k];
      job.ti_cols[kBlock * j + k] = T[C][k];
      job.ft_re[kBlock * k + j] = F[C][k].re;
      job.ft_im[kBlock * k + j] = F[C][k].im;
      job.ic_re[kBlock * j + k] = I[k][C].re;
      job.ic_im[kBlock * j + k] = I[k][C].im;
    }
  for (int i = 0; i < job.rows; ++i)
    for (int j = 0; j < job.columns; ++j)
      job.keep[kBlock * i + j] = mask[rows[i]][columns[j]] ? 1.0 : 0.0;
}

bool usable(const KernelRefs& kernels, Kind kind) {
  return kind == Kind::Dft ? finite(kernels.forward) && finite(kernels.inverse)
                           : finite(kernels.kernel);
}

// Block columns in equal runs, one per thread; the calling thread takes the last run.
template <class Columns>
void in_threads(int across, int down, const Columns& columns) {
  const int threads = std::min(pipeline_threads(static_cast<long>(across) * down), across);
  support::in_parts(across, 1, threads, [&](int q0, int q1) { columns(q0, q1, down); });
}

}  // namespace
}  // namespace fast

std::vector<std::string> pipeline_paths() {
  std::vector<std::string> names;
  for (const std::int64_t target : fast::targets()) names.emplace_back(hwy::TargetName(target));
  return names;
}

std::string active_pipeline_path() { return HWY_DYNAMIC_DISPATCH(fast::target_name)(); }

bool use_pipeline_path(const std::string& name) {
  const auto& targets = fast::targets();
  if (name.empty()) {
    hwy::SetSupportedTargetsForTest(0);
    return true;
  }
  for (const std::int64_t target : targets)
    if (name == hwy::TargetName(target)) {
      hwy::SetSupportedTargetsForTest(target);
      return true;
    }
  return false;
}

int pipeline_threads(long blocks) { return support::threads_for(blocks * kCells); }

void run_blocks(picture::ConstMatrixView in, picture::MatrixView out, const KernelRefs& kernels,
                const Settings& settings, Scratch& scratch) {
  const int across = in.width / kBlock;
  const int down = in.height / kBlock;
  if (across <= 0 || down <= 0) return;
  const KeepMask mask = keep_mask(settings);
  const bool nothing_kept = mask == KeepMask{};
  if (!fast::usable(kernels, settings.kind) || !out.columns_contiguous() ||
      (nothing_kept && settings.mode == Mode::Roundtrip)) {
    run_blocks_plain(in, out, kernels, settings, scratch);
    return;
  }
  // The scratch matrices get what the plain loop leaves in them: the last block, run plainly into
  // a throw-away output. It goes first, so that it still reads the input when out is in.
  {
    const int x0 = kBlock * (across - 1), y0 = kBlock * (down - 1);
    double sink[kCells];
    run_blocks_plain(in.part(x0, y0, kBlock, kBlock), {sink, kBlock, kBlock, kBlock}, kernels,
                     settings, scratch);
  }
  if (settings.mode == Mode::None) return;

  fast::Job job;
  job.in = in;
  job.out = out;
  job.kind = settings.kind;
  job.mode = settings.mode;
  job.plus = settings.plus;
  fast::lay_out(kernels, settings.mode == Mode::Transform ? zonal_mask(kBlock) : mask, job);
  fast::in_threads(across, down,
                   [&](int q0, int q1, int d) { fast::dispatch_columns(job, q0, q1, d); });
}

void forward_blocks(picture::ConstMatrixView in, const KernelRefs& kernels, Kind kind,
                    const BlockStore& store) {
  const int across = in.width / kBlock;
  const int down = in.height / kBlock;
  if (across <= 0 || down <= 0) return;
  if (!fast::usable(kernels, kind)) return forward_blocks_plain(in, kernels, kind, store);
  fast::Job job;
  job.in = in;
  job.kind = kind;
  job.store = store;
  job.down = down;
  fast::lay_out(kernels, zonal_mask(kBlock), job);
  fast::in_threads(across, down, [&](int q0, int q1, int d) {
    HWY_DYNAMIC_DISPATCH(fast::forward_columns)(job, q0, q1, d);
  });
}

void inverse_blocks(const ConstBlockStore& store, const KernelRefs& kernels, Kind kind,
                    picture::MatrixView out) {
  const int across = out.width / kBlock;
  const int down = out.height / kBlock;
  if (across <= 0 || down <= 0) return;
  if (!fast::usable(kernels, kind) || !out.columns_contiguous())
    return inverse_blocks_plain(store, kernels, kind, out);
  fast::Job job;
  job.out = out;
  job.kind = kind;
  job.source = store;
  job.down = down;
  fast::lay_out(kernels, zonal_mask(kBlock), job);
  fast::in_threads(across, down, [&](int q0, int q1, int d) {
    HWY_DYNAMIC_DISPATCH(fast::inverse_columns)(job, q0, q1, d);
  });
}

}  // namespace blocklab::transform
#endif  // HWY_ONCE
