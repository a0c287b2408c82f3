// Loops over many pixels or blocks are built for AVX-512, AVX2 and the baseline and picked when
// the program loads (GCC's target_clones); the helpers they call are inlined into each build.
// Every build gives the same bits: such loops do elementwise IEEE arithmetic, comparisons and
// conversions only, and the project compiles with -ffp-contract=off, so no build fuses a
// multiplication into an addition. Elsewhere both words are plain functions.
#pragma once

// BLOCKLAB_CLONED_AVX2 builds for AVX2 and the baseline only, for a loop that has a hand-written
// AVX-512 path of its own (the BMP reader's 24-bit rows).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define BLOCKLAB_CLONED __attribute__((target_clones("avx512f", "avx2", "default")))
#define BLOCKLAB_CLONED_AVX2 __attribute__((target_clones("avx2", "default")))
#define BLOCKLAB_INLINED __attribute__((always_inline)) inline
#else
#define BLOCKLAB_CLONED
#define BLOCKLAB_CLONED_AVX2
#define BLOCKLAB_INLINED inline
#endif
