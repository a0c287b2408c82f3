// libFuzzer harness for the icon reader: any input decodes or throws GraphicsError, and what
// decodes is never refused from its first bytes.
#include <algorithm>

#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "graphics/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab::graphics;
  try {
    const Icon icon = Icon::decode({data, data + size});
    if (icon.argb().size() != static_cast<std::size_t>(icon.width()) * icon.height())
      __builtin_trap();
    try {
      Icon::bytes_needed({data, std::min(size, kHeadBytes)}, size);
    } catch (const GraphicsError&) {
      __builtin_trap();
    }
  } catch (const GraphicsError&) {
  }
  return 0;
}
