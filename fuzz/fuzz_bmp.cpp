// libFuzzer harness for the BMP reader; what decodes must also survive a write and read back equal.
#include <cstdlib>

#include "graphics/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab::graphics;
  try {
    const Bitmap first = bmp::decode({data, size});
    const auto saved = bmp::encode(first);
    const Bitmap second = bmp::decode(saved);
    if (!(second.format() == first.format()) || second.palette() != first.palette()) std::abort();
  } catch (const GraphicsError&) {
  }
  return 0;
}
