// libFuzzer harness for the WMF to EMF conversion: an input that loads as WMF converts to a EMF
// that passes the checks again and keeps the picture's size, or the conversion refuses it (its
// output bound) with GraphicsError. Anything else aborts.
#include <cstdlib>

#include "graphics/errors.h"
#include "graphics/metafile.h"
#include "graphics/metafile_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab::graphics;
  Metafile m;
  std::vector<std::uint8_t> out;
  try {
    m = Metafile::decode({data, data + size}, Metafile::Format::Wmf);
    if (m.format() != Metafile::Format::Wmf) return 0;
    out = convert_metafile(m, Metafile::Format::Emf);
  } catch (const GraphicsError&) {
    return 0;
  }
  const Metafile again = Metafile::decode(std::move(out), Metafile::Format::Emf);  // must not throw
  if (again.format() != Metafile::Format::Emf || again.width() != m.width() ||
      again.height() != m.height())
    std::abort();
  return 0;
}
