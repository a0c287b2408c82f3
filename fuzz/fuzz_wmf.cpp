// libFuzzer harness for the WMF checks: any input is accepted or throws GraphicsError, and what is
// accepted is never refused from its first bytes.
#include <algorithm>

#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "graphics/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab::graphics;
  try {
    Metafile::decode({data, data + size}, Metafile::Format::Wmf);
    try {
      Metafile::bytes_needed({data, std::min(size, kHeadBytes)}, size, Metafile::Format::Wmf);
    } catch (const GraphicsError&) {
      __builtin_trap();
    }
  } catch (const GraphicsError&) {
  }
  return 0;
}
