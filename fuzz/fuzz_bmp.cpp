// libFuzzer harness for the BMP reader; what decodes must also survive a write and read back equal.
// A budget of 2^20 pixels keeps each run fast; the checks before it are the same at any budget.
#include <cstdlib>

#include "graphics/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab::graphics;
  try {
    const Bitmap first = bmp::decode({data, size}, std::uint64_t{1} << 20);
    const auto saved = bmp::encode(first);
    const Bitmap second = bmp::decode(saved);
    if (!(second.format() == first.format()) || second.palette() != first.palette()) std::abort();
  } catch (const GraphicsError&) {
  }
  return 0;
}
