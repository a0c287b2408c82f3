/*
 * Inverts coefficient blocks and sorts a block's 64 values. used_rows and used_columns list the
 * coefficient rows and columns holding any nonzero value. inverse_real and inverse_complex then
 * run the row step into a work block and the column step into the output, summing only over the
 * listed k. sort_larger_first runs a fixed bitonic network unrolled from two recursive templates.
 */
#include "study/block_math.h"

#include "support/vector_builds.h"

namespace blocklab::study::detail {
namespace {

using Row = std::array<double, kBlock>;

// The terms k whose coefficient row (rows) or column (!rows) is not all zero.
struct Used {
  // Only the first count entries are set, in ascending k, so the shortened sums still add their
  // terms in k order.
  int k[kBlock];
  int count = 0;
};

// With b given, a row counts as used if either block is nonzero there, so a complex block's real
// and imaginary parts share one list.
Used used_rows(const Block& a, const Block* b) {
  Used u;
  for (int k = 0; k < kBlock; ++k) {
    bool any = false;
    for (int t = 0; t < kBlock; ++t)
      any = any || a[kBlock * k + t] != 0.0 || (b && (*b)[kBlock * k + t] != 0.0);
    if (any) u.k[u.count++] = k;
  }
  return u;
}

Used used_columns(const Block& a, const Block* b) {
  Used u;
  for (int k = 0; k < kBlock; ++k) {
    bool any = false;
    for (int s = 0; s < kBlock; ++s)
      any = any || a[kBlock * s + k] != 0.0 || (b && (*b)[kBlock * s + k] != 0.0);
    if (any) u.k[u.count++] = k;
  }
  return u;
}

// One pass of a size-K merge: elements J apart are compared and swapped, larger first where bit K
// of the group start is clear, smaller first otherwise, then J halves down to 1. For K = 2, J = 1,
// the pair (0, 1) ends larger first and the pair (2, 3) smaller first.
template <int K, int J>
BLOCKLAB_INLINED void bitonic_stage(double* e) {
  for (int i = 0; i < kCoefficients; i += 2 * J) {
    double* a = e + i;
    double* b = a + J;
    const bool larger_first = (i & K) == 0;
    for (int t = 0; t < J; ++t) {
      const double x = a[t], y = b[t];
      const double larger = x < y ? y : x, smaller = x < y ? x : y;
      a[t] = larger_first ? larger : smaller;
      b[t] = larger_first ? smaller : larger;
    }
  }
  if constexpr (J > 1) bitonic_stage<K, J / 2>(e);
}

// Merges of size 2, 4, ... up to kCoefficients in turn. In the last merge i & K is zero for every
// i below 64, so the whole block ends larger first.
template <int K>
BLOCKLAB_INLINED void bitonic_merges(double* e) {
  bitonic_stage<K, K / 2>(e);
  if constexpr (K < kCoefficients) bitonic_merges<2 * K>(e);
}

}  // namespace

BLOCKLAB_CLONED void sort_larger_first(Block& e) { bitonic_merges<2>(e.data()); }

void inverse_real(const transform::RealMatrix8& T, const Block& c, Block& v) {
  const Used rows = used_rows(c, nullptr);
  const Used columns = used_columns(c, nullptr);
  Block w{};
  // Inverse rows: W[s][t] = sum_k T[k][s] C[k][t] over the rows k of C that are not all zero.
  for (int s = 0; s < kBlock; ++s) {
    Row sum{};
    for (int i = 0; i < rows.count; ++i) {
      const int k = rows.k[i];
      const double a = T[k][s];
      for (int t = 0; t < kBlock; ++t) sum[t] = sum[t] + a * c[kBlock * k + t];
    }
    for (int t = 0; t < kBlock; ++t) w[kBlock * s + t] = sum[t];
  }
  // Inverse columns: V[s][t] = sum_k W[s][k] T[k][t] over the columns k of C not all zero.
  for (int s = 0; s < kBlock; ++s) {
    Row sum{};
    for (int i = 0; i < columns.count; ++i) {
      const int k = columns.k[i];
      const double a = w[kBlock * s + k];
      for (int t = 0; t < kBlock; ++t) sum[t] = sum[t] + a * T[k][t];
    }
    for (int t = 0; t < kBlock; ++t) v[kBlock * s + t] = sum[t];
  }
}

void inverse_complex(const transform::ComplexMatrix8& I, const Block& c_re, const Block& c_im,
                     Block& v_re, Block* v_im) {
  const Used rows = used_rows(c_re, &c_im);
  const Used columns = used_columns(c_re, &c_im);
  Block w_re{}, w_im{};
  // Inverse rows: W[s][t] = sum_k I[k][s] C[k][t].
  for (int s = 0; s < kBlock; ++s) {
    Row re{}, im{};
    for (int i = 0; i < rows.count; ++i) {
      const int k = rows.k[i];
      const transform::Complex a = I[k][s];
      for (int t = 0; t < kBlock; ++t) {
        const double br = c_re[kBlock * k + t], bi = c_im[kBlock * k + t];
        // The complex product of a and C[k][t], with real and imaginary parts written out.
        re[t] = re[t] + (a.re * br - a.im * bi);
        im[t] = im[t] + (a.re * bi + a.im * br);
      }
    }
    for (int t = 0; t < kBlock; ++t) {
      w_re[kBlock * s + t] = re[t];
      w_im[kBlock * s + t] = im[t];
    }
  }
  // Inverse columns: Z[s][t] = sum_k W[s][k] I[t][k].
  for (int s = 0; s < kBlock; ++s) {
    Row re{}, im{};
    for (int i = 0; i < columns.count; ++i) {
      const int k = columns.k[i];
      const double ar = w_re[kBlock * s + k], ai = w_im[kBlock * s + k];
      for (int t = 0; t < kBlock; ++t) {
        const transform::Complex b = I[t][k];
        re[t] = re[t] + (ar * b.re - ai * b.im);
        im[t] = im[t] + (ar * b.im + ai * b.re);
      }
    }
    for (int t = 0; t < kBlock; ++t) {
      v_re[kBlock * s + t] = re[t];
      // The imaginary sums are formed either way; only their store depends on v_im.
      if (v_im) (*v_im)[kBlock * s + t] = im[t];
    }
  }
}

}  // namespace blocklab::study::detail
