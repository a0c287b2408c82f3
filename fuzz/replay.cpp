// Replays files through every decoder: the corpus and fuzz/regressions/ (or any folders given).
// A file may decode or fail with GraphicsError; anything else (a crash, a sanitizer report, another
// exception) fails the run. A file that loads as a metafile is also converted to the other kind,
// which must load again with the same size. Usage: fuzz_replay <folder>...
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/bmp.h"
#include "graphics/icon.h"
#include "graphics/metafile.h"
#include "graphics/metafile_convert.h"

namespace {

using namespace blocklab::graphics;

template <typename F>
void guarded(F&& decode) {
  try {
    decode();
  } catch (const GraphicsError&) {
  }
}

// The conversion to the other kind loads again with the same size; a conversion refused for its
// output bound is fine.
void convert(const Metafile& m) {
  const auto other =
      m.format() == Metafile::Format::Emf ? Metafile::Format::Wmf : Metafile::Format::Emf;
  std::vector<std::uint8_t> out;
  try {
    out = convert_metafile(m, other);
  } catch (const GraphicsError&) {
    return;
  }
  try {
    const Metafile again = Metafile::decode(std::move(out), other);
    if (again.format() != other || again.width() != m.width() || again.height() != m.height())
      throw std::runtime_error("converted metafile changed its kind or size");
  } catch (const GraphicsError& e) {
    throw std::runtime_error(std::string("converted metafile does not load: ") + e.what());
  }
}

void replay(const std::vector<std::uint8_t>& bytes) {
  guarded([&] { bmp::decode(bmp::encode(bmp::decode(bytes))); });
  guarded([&] { Icon::decode(bytes); });
  guarded([&] { convert(Metafile::decode(bytes, Metafile::Format::Emf)); });
  guarded([&] { convert(Metafile::decode(bytes, Metafile::Format::Wmf)); });
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  long files = 0;
  for (int i = 1; i < argc; ++i) {
    if (!fs::is_directory(argv[i])) continue;
    for (const auto& entry : fs::recursive_directory_iterator(argv[i])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      try {
        replay(bytes);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", entry.path().c_str(), e.what());
        return 1;
      }
      ++files;
    }
  }
  std::printf(
      "%ld files replayed through the BMP, ICO, EMF and WMF decoders and the metafile "
      "conversions\n",
      files);
  return files > 0 ? 0 : 1;
}
