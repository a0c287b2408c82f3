// libFuzzer harness for the WMF checks: any input is accepted or throws GraphicsError.
#include "graphics/errors.h"
#include "graphics/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab::graphics;
  try {
    Metafile::decode({data, data + size}, Metafile::Format::Wmf);
  } catch (const GraphicsError&) {
  }
  return 0;
}
