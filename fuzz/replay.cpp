// Replays files through every decoder: the corpus and fuzz/regressions/ (or any folders given).
// A file may decode or fail with GraphicsError and its detail; anything else (a crash, a sanitizer
// report, another exception, a failure that does not say why) fails the run. A file that loads as
// a metafile is also converted to the other kind, which must load again with the same size. With
// -v, every failure is printed as "FILE: DECODER: TEXT (DETAIL)".
// Usage: fuzz_replay [-v] <folder>...
#include <cstdio>
#include <cstring>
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

bool verbose = false;

template <typename F>
void guarded(const std::filesystem::path& file, const char* decoder, F&& decode) {
  try {
    decode();
  } catch (const GraphicsError& e) {
    if (verbose)
      std::printf("%s: %s: %s (%s)\n", file.c_str(), decoder, e.what(), e.detail().c_str());
    if (e.detail().empty())
      throw std::logic_error(std::string(decoder) + ": \"" + e.what() + "\" without a detail");
  }
}

// The conversion to the other kind loads again with the same size; a conversion refused (for its
// output bound) fails with GraphicsError like a decoder.
void convert(const Metafile& m) {
  const auto other =
      m.format() == Metafile::Format::Emf ? Metafile::Format::Wmf : Metafile::Format::Emf;
  std::vector<std::uint8_t> out = convert_metafile(m, other);
  try {
    const Metafile again = Metafile::decode(std::move(out), other);
    if (again.format() != other || again.width() != m.width() || again.height() != m.height())
      throw std::runtime_error("converted metafile changed its kind or size");
  } catch (const GraphicsError& e) {
    throw std::runtime_error(std::string("converted metafile does not load: ") + e.what() + " (" +
                             e.detail() + ")");
  }
}

void replay(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  guarded(file, "bmp", [&] { bmp::decode(bmp::encode(bmp::decode(bytes))); });
  guarded(file, "ico", [&] { Icon::decode(bytes); });
  guarded(file, "emf", [&] { convert(Metafile::decode(bytes, Metafile::Format::Emf)); });
  guarded(file, "wmf", [&] { convert(Metafile::decode(bytes, Metafile::Format::Wmf)); });
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  long files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) verbose = true;
    if (!fs::is_directory(argv[i])) continue;
    for (const auto& entry : fs::recursive_directory_iterator(argv[i])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      try {
        replay(entry.path(), bytes);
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
