// The block pipeline as plain ordered loops, step by step as a user of the program would read it.
// Its steps have names that the fast pipeline refers to: forward rows (W = T B), forward columns
// (C = W T^T, and in Transform mode the written coefficients), mask, inverse rows (W = T^T C') and
// inverse columns (the rebuilt values, clamped).
#include <cmath>

#include "transform/pipeline.h"

namespace blocklab::transform {
namespace {

using picture::ConstMatrixView;
using picture::MatrixView;

// Truncation toward zero to a whole number, stored as a double: a coefficient in (-1, 0)
// becomes +0.0, as a conversion through an integer gives, never -0.0.
double whole_number(double c) { return std::trunc(c) + 0.0; }

// A block's samples B[k][t] = in(x0 + k, y0 + t), or a coefficient store's block.
struct Samples {
  ConstMatrixView in;
  int x0, y0;
  double operator()(int k, int t) const { return in(x0 + k, y0 + t); }
};

// Forward rows: W[s][t] = sum_k T[s][k] B[k][t].
template <class Matrix, class Work>
void forward_rows(const Matrix& T, const Samples& B, Work& W) {
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      typename Work::value_type::value_type sum{};
      for (int k = 0; k < kBlock; ++k) sum = sum + T[s][k] * B(k, t);
      W[s][t] = sum;
    }
}

// Forward columns: C[s][t] = sum_k W[s][k] T[t][k]; each element goes to written(s, t, c) at once.
template <class Matrix, class Written>
void forward_columns(const Matrix& W, const Matrix& T, Matrix& C, const Written& written) {
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      typename Matrix::value_type::value_type c{};
      for (int k = 0; k < kBlock; ++k) c = c + W[s][k] * T[t][k];
      C[s][t] = c;
      written(s, t, c);
    }
}

// Mask: every coefficient the keep-mask does not mark becomes zero.
template <class Matrix>
void mask(Matrix& C, const KeepMask& keep) {
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t)
      if (!keep[s][t]) C[s][t] = {};
}

// Inverse rows: W[s][t] = sum_k A[k][s] C[k][t], A the kernel (T) or the inverse kernel (I).
template <class Matrix>
void inverse_rows(const Matrix& A, const Matrix& C, Matrix& W) {
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      typename Matrix::value_type::value_type sum{};
      for (int k = 0; k < kBlock; ++k) sum = sum + A[k][s] * C[k][t];
      W[s][t] = sum;
    }
}

// Inverse columns: v = sum_k W[s][k] T[k][t] (real path) or the real part of
// sum_k W[s][k] I[t][k] (DFT path), clamped and stored unrounded.
void inverse_columns(const RealMatrix8& W, const RealMatrix8& T, MatrixView out, int x0, int y0) {
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      double v = 0.0;
      for (int k = 0; k < kBlock; ++k) v = v + W[s][k] * T[k][t];
      out(x0 + s, y0 + t) = clamp_level(v);
    }
}

void inverse_columns(const ComplexMatrix8& W, const ComplexMatrix8& I, MatrixView out, int x0,
                     int y0) {
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) {
      Complex z;
      for (int k = 0; k < kBlock; ++k) z = z + W[s][k] * I[t][k];
      out(x0 + s, y0 + t) = clamp_level(z.real());
    }
}

void real_block(ConstMatrixView in, MatrixView out, int x0, int y0, const RealMatrix8& T,
                const Settings& settings, Scratch& m) {
  auto& W = m.Work_Matrix;
  auto& C = m.Coefficient_Matrix;
  forward_rows(T, {in, x0, y0}, W);
  forward_columns(W, T, C, [&](int s, int t, double c) {
    if (settings.mode != Mode::Transform) return;
    if (settings.plus) c = clamp_level(c);
    out(x0 + s, y0 + t) = whole_number(c);
  });
  mask(C, keep_mask(settings));
  if (settings.mode != Mode::Roundtrip) return;
  inverse_rows(T, C, W);
  inverse_columns(W, T, out, x0, y0);
}

void dft_block(ConstMatrixView in, MatrixView out, int x0, int y0, const ComplexMatrix8& F,
               const ComplexMatrix8& I, const Settings& settings, Scratch& m) {
  auto& W = m.Complex_Work;
  auto& C = m.Complex_Coefficient;
  forward_rows(F, {in, x0, y0}, W);
  forward_columns(W, F, C, [&](int s, int t, Complex z) {
    if (settings.mode == Mode::Transform) out(x0 + s, y0 + t) = clamp_level(z.real());
  });
  mask(C, keep_mask(settings));
  if (settings.mode != Mode::Roundtrip) return;
  inverse_rows(I, C, W);
  inverse_columns(W, I, out, x0, y0);
}

}  // namespace

void run_blocks_plain(ConstMatrixView in, MatrixView out, const KernelRefs& kernels,
                      const Settings& settings, Scratch& scratch) {
  const int across = in.width / kBlock;
  const int down = in.height / kBlock;
  for (int q = 0; q < across; ++q)
    for (int r = 0; r < down; ++r) {
      const int x0 = kBlock * q, y0 = kBlock * r;
      if (settings.kind == Kind::Dft)
        dft_block(in, out, x0, y0, kernels.forward, kernels.inverse, settings, scratch);
      else
        real_block(in, out, x0, y0, kernels.kernel, settings, scratch);
    }
}

void forward_blocks_plain(ConstMatrixView in, const KernelRefs& kernels, Kind kind,
                          const BlockStore& store) {
  const int across = in.width / kBlock;
  const int down = in.height / kBlock;
  for (int q = 0; q < across; ++q)
    for (int r = 0; r < down; ++r) {
      const std::ptrdiff_t at = (static_cast<std::ptrdiff_t>(q) * down + r) * kBlock * kBlock;
      const Samples B{in, kBlock * q, kBlock * r};
      if (kind == Kind::Dft) {
        ComplexMatrix8 W, C;
        forward_rows(kernels.forward, B, W);
        forward_columns(W, kernels.forward, C, [&](int s, int t, Complex z) {
          store.re[at + kBlock * s + t] = z.re;
          store.im[at + kBlock * s + t] = z.im;
        });
      } else {
        RealMatrix8 W, C;
        forward_rows(kernels.kernel, B, W);
        forward_columns(W, kernels.kernel, C,
                        [&](int s, int t, double c) { store.re[at + kBlock * s + t] = c; });
      }
    }
}

void inverse_blocks_plain(const ConstBlockStore& store, const KernelRefs& kernels, Kind kind,
                          MatrixView out) {
  const int across = out.width / kBlock;
  const int down = out.height / kBlock;
  for (int q = 0; q < across; ++q)
    for (int r = 0; r < down; ++r) {
      const std::ptrdiff_t at = (static_cast<std::ptrdiff_t>(q) * down + r) * kBlock * kBlock;
      if (kind == Kind::Dft) {
        ComplexMatrix8 C, W;
        for (int s = 0; s < kBlock; ++s)
          for (int t = 0; t < kBlock; ++t)
            C[s][t] = Complex(store.re[at + kBlock * s + t], store.im[at + kBlock * s + t]);
        inverse_rows(kernels.inverse, C, W);
        inverse_columns(W, kernels.inverse, out, kBlock * q, kBlock * r);
      } else {
        RealMatrix8 C, W;
        for (int s = 0; s < kBlock; ++s)
          for (int t = 0; t < kBlock; ++t) C[s][t] = store.re[at + kBlock * s + t];
        inverse_rows(kernels.kernel, C, W);
        inverse_columns(W, kernels.kernel, out, kBlock * q, kBlock * r);
      }
    }
}

}  // namespace blocklab::transform
