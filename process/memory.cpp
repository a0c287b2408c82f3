#include "process/memory.h"

// <cstdlib> defines __GLIBC__ when the C library is glibc; without an include before the test
// the macro is not defined yet and the settings below would never be made.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace blocklab::process {

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Blocks up to 32 MiB (glibc's largest threshold; a 400 x 300 picture needs under 1 MiB) come
  // from the heap rather than their own mappings, and up to 64 MiB freed at the heap's top stays.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace blocklab::process
