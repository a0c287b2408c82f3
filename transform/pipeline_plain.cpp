// The block pipeline as plain ordered loops, step by step as a user of the program would read it.
#include <cmath>

#include "transform/pipeline.h"

namespace blocklab::transform {
namespace {

using picture::ConstMatrixView;
using picture::MatrixView;

// Truncation toward zero to a whole number, stored as a double: a coefficient in (-1, 0)
// becomes +0.0, as a conversion through an integer gives, never -0.0.
double whole_number(double c) { return std::trunc(c) + 0.0; }

void mask(RealMatrix8& c, const KeepMask& keep) {
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t)
      if (!keep[s][t]) c[s][t] = 0.0;
}

void mask(ComplexMatrix8& c, const KeepMask& keep) {
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t)
      if (!keep[s][t]) c[s][t] = Complex(0.0, 0.0);
}

void real_block(ConstMatrixView in, MatrixView out, int x0, int y0, const RealMatrix8& T,
                const Settings& settings, Scratch& m) {
  auto& W = m.Work_Matrix;
  auto& C = m.Coefficient_Matrix;
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      double sum = 0.0;
      for (int k = 0; k < 8; ++k) sum = sum + T[s][k] * in(x0 + k, y0 + t);
      W[s][t] = sum;
    }
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      double c = 0.0;
      for (int k = 0; k < 8; ++k) c = c + W[s][k] * T[t][k];
      C[s][t] = c;
      if (settings.mode == Mode::Transform) {
        if (settings.plus) c = clamp_level(c);
        out(x0 + s, y0 + t) = whole_number(c);
      }
    }
  mask(C, keep_mask(settings));
  if (settings.mode != Mode::Roundtrip) return;
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      double sum = 0.0;
      for (int k = 0; k < 8; ++k) sum = sum + T[k][s] * C[k][t];
      W[s][t] = sum;
    }
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      double v = 0.0;
      for (int k = 0; k < 8; ++k) v = v + W[s][k] * T[k][t];
      out(x0 + s, y0 + t) = clamp_level(v);
    }
}

void dft_block(ConstMatrixView in, MatrixView out, int x0, int y0, const ComplexMatrix8& F,
               const ComplexMatrix8& I, const Settings& settings, Scratch& m) {
  auto& W = m.Complex_Work;
  auto& C = m.Complex_Coefficient;
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      Complex sum;
      for (int k = 0; k < 8; ++k) sum = sum + F[s][k] * in(x0 + k, y0 + t);
      W[s][t] = sum;
    }
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      Complex z;
      for (int k = 0; k < 8; ++k) z = z + W[s][k] * F[t][k];
      C[s][t] = z;
      if (settings.mode == Mode::Transform) out(x0 + s, y0 + t) = clamp_level(z.real());
    }
  mask(C, keep_mask(settings));
  if (settings.mode != Mode::Roundtrip) return;
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      Complex sum;
      for (int k = 0; k < 8; ++k) sum = sum + I[k][s] * C[k][t];
      W[s][t] = sum;
    }
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      Complex z;
      for (int k = 0; k < 8; ++k) z = z + W[s][k] * I[t][k];
      out(x0 + s, y0 + t) = clamp_level(z.real());
    }
}

}  // namespace

void run_blocks_plain(ConstMatrixView in, MatrixView out, const KernelRefs& kernels,
                      const Settings& settings, Scratch& scratch) {
  const int across = in.width / 8;
  const int down = in.height / 8;
  for (int q = 0; q < across; ++q)
    for (int r = 0; r < down; ++r) {
      if (settings.kind == Kind::Dft)
        dft_block(in, out, 8 * q, 8 * r, kernels.forward, kernels.inverse, settings, scratch);
      else
        real_block(in, out, 8 * q, 8 * r, kernels.kernel, settings, scratch);
    }
}

}  // namespace blocklab::transform
