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
// Skipped terms. In mode Roundtrip only the coefficients [s][t] with s, t < N survive the mask, so
// the rows s >= N of the forward step, the terms k >= N of both inverse sums and the columns
// t >= N of the coefficients are not computed. A term with a masked coefficient is a zero; the
// inverse work matrix's columns t >= N are sums of such zeros and so zeros too, as are their
// products in the last step. Leaving out zero terms changes a sum at most between -0.0 and +0.0
// (as above), which the store undoes. Column t of every product only depends on column
// t of its right-hand factor, so the coefficients' columns t >= N, which only reach the inverse
// work matrix's columns t >= N (never read), are not computed either.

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
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "graphics/parallel.h"
#include "transform/pipeline.h"
#include "transform/pipeline_paths.h"

namespace blocklab::transform::fast {

// The kernels of a run laid out for row-by-vector products: a matrix A indexed [s][k] at
// [8 s + k] is broadcast one element at a time, a matrix B indexed [k][t] at [8 k + t] is loaded
// as rows of t.
struct Job {
  picture::ConstMatrixView in;
  picture::MatrixView out;
  Kind kind = Kind::Dft;
  Mode mode = Mode::Roundtrip;
  int keep = 8;
  bool plus = false;
  alignas(64) double t_rows[64];    // T[s][k]
  alignas(64) double t_cols[64];    // T[k][s]: [8 k + t] = T[t][k], [8 s + k] = T[k][s]
  alignas(64) double f_re[64];      // F[s][k]
  alignas(64) double f_im[64];
  alignas(64) double ft_re[64];     // [8 k + t] = F[t][k]
  alignas(64) double ft_im[64];
  alignas(64) double it_re[64];     // [8 s + k] = I[k][s], and so [8 k + t] = I[t][k]
  alignas(64) double it_im[64];
};

}  // namespace blocklab::transform::fast

#endif  // BLOCKLAB_TRANSFORM_PIPELINE_SHARED

HWY_BEFORE_NAMESPACE();
namespace blocklab::transform::fast::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<double, 8>;
using V = hn::Vec<D>;
constexpr int kLanes = static_cast<int>(hn::MaxLanes(D()));
constexpr int kParts = 8 / kLanes;  // vectors per row of 8

constexpr int parts_for(int columns) { return (columns + kLanes - 1) / kLanes; }

// The clamp of a value that may be -0.0 where the plain one is +0.0, as the plain loop stores it:
// a value above 255 becomes 255, one that is not above 0 (NaN, negatives and both zeros) becomes
// +0.0. The minimum sees no NaN, so every instruction set gives the same result.
HWY_INLINE V clamp(V v) {
  const D d;
  return hn::Min(hn::IfThenElseZero(v > hn::Zero(d), v), hn::Set(d, 255.0));
}

// R[s][t] = sum over k < K of A[s][k] * B[k][t], for rows s < S and the first P vectors of t;
// B's row k starts at b + k * b_stride. store(s, j, v) takes vector j of row s.
template <int S, int K, int P, class Store>
HWY_INLINE void product(const double* HWY_RESTRICT a, const double* HWY_RESTRICT b,
                        std::ptrdiff_t b_stride, const Store& store) {
  const D d;
  for (int s = 0; s < S; ++s)
    for (int j = 0; j < P; ++j) {
      V sum = hn::Mul(hn::Set(d, a[8 * s]), hn::LoadU(d, b + j * kLanes));
      for (int k = 1; k < K; ++k)
        sum = hn::Add(sum, hn::Mul(hn::Set(d, a[8 * s + k]), hn::LoadU(d, b + k * b_stride + j * kLanes)));
      store(s, j, sum);
    }
}

// The same with a complex A (split into parts) and a real B: each term is (a.re b, a.im b).
template <int S, class Store>
HWY_INLINE void product_complex_real(const double* HWY_RESTRICT a_re, const double* HWY_RESTRICT a_im,
                                     const double* HWY_RESTRICT b, std::ptrdiff_t b_stride,
                                     const Store& store) {
  const D d;
  for (int s = 0; s < S; ++s)
    for (int j = 0; j < kParts; ++j) {
      const V x0 = hn::LoadU(d, b + j * kLanes);
      V re = hn::Mul(hn::Set(d, a_re[8 * s]), x0);
      V im = hn::Mul(hn::Set(d, a_im[8 * s]), x0);
      for (int k = 1; k < 8; ++k) {
        const V x = hn::LoadU(d, b + k * b_stride + j * kLanes);
        re = hn::Add(re, hn::Mul(hn::Set(d, a_re[8 * s + k]), x));
        im = hn::Add(im, hn::Mul(hn::Set(d, a_im[8 * s + k]), x));
      }
      store(s, j, re, im);
    }
}

// The same with complex A and B: each term is (a.re b.re - a.im b.im, a.re b.im + a.im b.re);
// with kImaginary false only the real parts are summed.
template <int S, int K, int P, bool kImaginary, class Store>
HWY_INLINE void product_complex(const double* HWY_RESTRICT a_re, const double* HWY_RESTRICT a_im,
                                const double* HWY_RESTRICT b_re, const double* HWY_RESTRICT b_im,
                                const Store& store) {
  const D d;
  for (int s = 0; s < S; ++s)
    for (int j = 0; j < P; ++j) {
      V re = hn::Zero(d), im = hn::Zero(d);
      for (int k = 0; k < K; ++k) {
        const V ar = hn::Set(d, a_re[8 * s + k]);
        const V ai = hn::Set(d, a_im[8 * s + k]);
        const V br = hn::Load(d, b_re + 8 * k + j * kLanes);
        const V bi = hn::Load(d, b_im + 8 * k + j * kLanes);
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

// One block of the real path at (x0, y0).
template <Mode kMode, int kKeep, bool kPlus>
HWY_INLINE void real_block(const Job& job, int x0, int y0) {
  const D d;
  HWY_ALIGN double w[64];
  HWY_ALIGN double c[64];
  const double* in = job.in.column(x0) + y0;
  double* out = job.out.column(x0) + y0;
  const std::ptrdiff_t in_stride = job.in.stride, out_stride = job.out.stride;
  const auto keep_in = [&](double* m) {
    return [m, d](int s, int j, V v) { hn::Store(v, d, m + 8 * s + j * kLanes); };
  };
  if constexpr (kMode == Mode::Transform) {
    product<8, 8, kParts>(job.t_rows, in, in_stride, keep_in(w));
    product<8, 8, kParts>(w, job.t_cols, 8, [&](int s, int j, V v) {
      if constexpr (kPlus) {
        hn::StoreU(hn::Trunc(clamp(v)), d, out + s * out_stride + j * kLanes);
      } else {
        // + 0.0 turns the -0.0 of a coefficient in (-1, 0) into +0.0, as the plain loop stores it.
        hn::StoreU(hn::Add(hn::Trunc(v), hn::Zero(d)), d, out + s * out_stride + j * kLanes);
      }
    });
  } else {
    constexpr int kUsed = parts_for(kKeep);
    constexpr bool kThroughMemory = kKeep >= 7;
    product<kKeep, 8, kParts>(job.t_rows, in, in_stride, keep_in(w));
    if constexpr (kThroughMemory) through_memory();
    product<kKeep, 8, kUsed>(w, job.t_cols, 8, keep_in(c));
    product<8, kKeep, kUsed>(job.t_cols, c, 8, keep_in(w));
    if constexpr (kThroughMemory) through_memory();
    product<8, kKeep, kParts>(w, job.t_rows, 8, [&](int s, int j, V v) {
      hn::StoreU(clamp(v), d, out + s * out_stride + j * kLanes);
    });
  }
}

// One block of the DFT path at (x0, y0).
template <Mode kMode, int kKeep>
HWY_INLINE void dft_block(const Job& job, int x0, int y0) {
  const D d;
  HWY_ALIGN double w_re[64];
  HWY_ALIGN double w_im[64];
  HWY_ALIGN double c_re[64];
  HWY_ALIGN double c_im[64];
  const double* in = job.in.column(x0) + y0;
  double* out = job.out.column(x0) + y0;
  const std::ptrdiff_t out_stride = job.out.stride;
  const auto keep_in = [&](double* m_re, double* m_im) {
    return [m_re, m_im, d](int s, int j, V re, V im) {
      hn::Store(re, d, m_re + 8 * s + j * kLanes);
      hn::Store(im, d, m_im + 8 * s + j * kLanes);
    };
  };
  const auto write_real = [&](int s, int j, V re, V) {
    hn::StoreU(clamp(re), d, out + s * out_stride + j * kLanes);
  };
  if constexpr (kMode == Mode::Transform) {
    product_complex_real<8>(job.f_re, job.f_im, in, job.in.stride, keep_in(w_re, w_im));
    product_complex<8, 8, kParts, false>(w_re, w_im, job.ft_re, job.ft_im, write_real);
  } else {
    constexpr int kUsed = parts_for(kKeep);
    product_complex_real<kKeep>(job.f_re, job.f_im, in, job.in.stride, keep_in(w_re, w_im));
    product_complex<kKeep, 8, kUsed, true>(w_re, w_im, job.ft_re, job.ft_im, keep_in(c_re, c_im));
    product_complex<8, kKeep, kUsed, true>(job.it_re, job.it_im, c_re, c_im, keep_in(w_re, w_im));
    product_complex<8, kKeep, kParts, false>(w_re, w_im, job.it_re, job.it_im, write_real);
  }
}

template <class Block>
HWY_INLINE void each_block(int q0, int q1, int down, const Block& block) {
  for (int q = q0; q < q1; ++q)
    for (int r = 0; r < down; ++r) block(8 * q, 8 * r);
}

template <int kKeep>
void run_keep(const Job& job, int q0, int q1, int down) {
  if (job.kind == Kind::Dft) {
    if (job.mode == Mode::Transform)
      each_block(q0, q1, down, [&](int x, int y) { dft_block<Mode::Transform, 8>(job, x, y); });
    else
      each_block(q0, q1, down, [&](int x, int y) { dft_block<Mode::Roundtrip, kKeep>(job, x, y); });
  } else if (job.mode == Mode::Transform) {
    if (job.plus)
      each_block(q0, q1, down, [&](int x, int y) { real_block<Mode::Transform, 8, true>(job, x, y); });
    else
      each_block(q0, q1, down, [&](int x, int y) { real_block<Mode::Transform, 8, false>(job, x, y); });
  } else {
    each_block(q0, q1, down, [&](int x, int y) { real_block<Mode::Roundtrip, kKeep, false>(job, x, y); });
  }
}

// The name of the instruction set this copy of the code was built for.
const char* target_name() { return hwy::TargetName(HWY_TARGET); }

// Block columns q0 .. q1-1, each from block row 0 to down-1.
void run_columns(const Job& job, int q0, int q1, int down) {
  // The mask does not matter in Transform mode: one instance serves every N there.
  const int keep = job.mode == Mode::Transform ? 8 : job.keep;
  switch (keep) {
    case 1: return run_keep<1>(job, q0, q1, down);
    case 2: return run_keep<2>(job, q0, q1, down);
    case 3: return run_keep<3>(job, q0, q1, down);
    case 4: return run_keep<4>(job, q0, q1, down);
    case 5: return run_keep<5>(job, q0, q1, down);
    case 6: return run_keep<6>(job, q0, q1, down);
    case 7: return run_keep<7>(job, q0, q1, down);
    default: return run_keep<8>(job, q0, q1, down);
  }
}

}  // namespace blocklab::transform::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace blocklab::transform {
namespace fast {

HWY_EXPORT(run_columns);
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

std::atomic<int> thread_limit{0};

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

void lay_out(const KernelRefs& kernels, Job& job) {
  for (int s = 0; s < 8; ++s)
    for (int k = 0; k < 8; ++k) {
      job.t_rows[8 * s + k] = kernels.kernel[s][k];
      job.t_cols[8 * s + k] = kernels.kernel[k][s];
      job.f_re[8 * s + k] = kernels.forward[s][k].re;
      job.f_im[8 * s + k] = kernels.forward[s][k].im;
      job.ft_re[8 * s + k] = kernels.forward[k][s].re;
      job.ft_im[8 * s + k] = kernels.forward[k][s].im;
      job.it_re[8 * s + k] = kernels.inverse[k][s].re;
      job.it_im[8 * s + k] = kernels.inverse[k][s].im;
    }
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

int pipeline_threads(long blocks) {
  if (blocks < kThreadedBlocks) return 1;
  const int limit = fast::thread_limit.load();
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (limit > 0) threads = std::min(threads, limit);
  return threads;
}

void limit_pipeline_threads(int limit) { fast::thread_limit.store(std::max(limit, 0)); }

void run_blocks(picture::ConstMatrixView in, picture::MatrixView out, const KernelRefs& kernels,
                const Settings& settings, Scratch& scratch) {
  const int across = in.width / 8;
  const int down = in.height / 8;
  if (across <= 0 || down <= 0) return;
  const bool dft = settings.kind == Kind::Dft;
  const bool usable = dft ? fast::finite(kernels.forward) && fast::finite(kernels.inverse)
                          : fast::finite(kernels.kernel);
  if (!usable || settings.mask || settings.keep < 1 || settings.keep > 8) {
    run_blocks_plain(in, out, kernels, settings, scratch);
    return;
  }
  // The scratch matrices get what the plain loop leaves in them: the last block, run plainly into
  // a throw-away output. It goes first, so that it still reads the input when out is in.
  {
    const int x0 = 8 * (across - 1), y0 = 8 * (down - 1);
    double sink[64];
    run_blocks_plain({&in(x0, y0), 8, 8, in.stride}, {sink, 8, 8, 8}, kernels, settings, scratch);
  }
  if (settings.mode == Mode::None) return;

  fast::Job job;
  job.in = in;
  job.out = out;
  job.kind = settings.kind;
  job.mode = settings.mode;
  job.keep = settings.keep;
  job.plus = settings.plus;
  fast::lay_out(kernels, job);
  const int threads = std::min(pipeline_threads(static_cast<long>(across) * down), across);
  // Block columns in equal runs, one per thread; the calling thread takes the last run.
  graphics::in_parts(across, 1, threads, [&](int q0, int q1) { fast::dispatch_columns(job, q0, q1, down); });
}

}  // namespace blocklab::transform
#endif  // HWY_ONCE
