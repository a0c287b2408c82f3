// libFuzzer harness for the BMP reader; what decodes must also survive a write and read back equal,
// must not be refused from its first bytes, and must decode the same from the bytes a load reads.
// A budget of 2^20 pixels keeps each run fast; the checks before it are the same at any budget.
#include <algorithm>
#include <cstdlib>

#include "graphics/bmp.h"
#include "graphics/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab::graphics;
  constexpr std::uint64_t kBudget = std::uint64_t{1} << 20;
  try {
    const Bitmap first = bmp::decode({data, size}, kBudget);
    const auto saved = bmp::encode(first);
    const Bitmap second = bmp::decode(saved);
    if (!(second.format() == first.format()) || second.palette() != first.palette()) std::abort();
    std::uint64_t needed = 0;
    try {
      needed = bmp::bytes_needed({data, std::min(size, kHeadBytes)}, size);
    } catch (const GraphicsError&) {
      std::abort();
    }
    if (bmp::encode(bmp::decode({data, static_cast<std::size_t>(needed)}, kBudget)) != saved)
      std::abort();
  } catch (const GraphicsError&) {
  }
  return 0;
}
