// metafile_draw/<file>: the three largest corpus metafiles of each kind drawn at their size into
// a QImage by the GDI player; with libemf2svg installed at configure time, also
// metafile_draw/<file>/libemf2svg, the window's former EMF path (SVG text parsed by QtSvg), so
// that one run gives both. Registered when the program starts; they run with the application
// object that the window benchmark makes.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "metafile_player.h"

#if defined(BLOCKLAB_BENCH_EMF2SVG)
#include <emf2svg.h>

#include <QSvgRenderer>
#include <cstdlib>

// libemf2svg tears fontconfig down after text (FcFini) under Qt, which still uses it; this no-op
// takes its place in the benchmark program, as it once did in the window.
extern "C" void FcFini(void) {}
#endif

namespace {

namespace fs = std::filesystem;
using blocklab::graphics::Metafile;

QImage canvas(const Metafile& m) {
  QImage img(std::min(m.width(), 4096), std::min(m.height(), 4096), QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

void player_case(benchmark::State& state, const Metafile& m) {
  QImage img = canvas(m);
  for (auto _ : state) {
    QPainter painter(&img);
    const QRectF target(0, 0, m.width(), m.height());
    if (m.format() == Metafile::Format::Emf)
      blocklab::render::play_emf(m, painter, target);
    else
      blocklab::render::play_wmf(m, painter, target);
    painter.end();
    benchmark::DoNotOptimize(img.bits());
  }
}

#if defined(BLOCKLAB_BENCH_EMF2SVG)
void emf2svg_case(benchmark::State& state, const Metafile& m) {
  QImage img = canvas(m);
  std::vector<char> data(m.bytes().begin(), m.bytes().end());
  for (auto _ : state) {
    generatorOptions options{};
    char name_space[] = "";
    options.nameSpace = name_space;
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = m.width();
    options.imgHeight = m.height();
    char* out = nullptr;
    size_t length = 0;
    QPainter painter(&img);
    if (emf2svg(data.data(), data.size(), &out, &length, &options) == 1 && out != nullptr) {
      QSvgRenderer svg(QByteArray(out, static_cast<qsizetype>(length)));
      if (svg.isValid()) svg.render(&painter, QRectF(0, 0, m.width(), m.height()));
    }
    std::free(out);
    painter.end();
    benchmark::DoNotOptimize(img.bits());
  }
}
#endif

std::vector<fs::path> largest(const char* kind) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(BLOCKLAB_CORPUS_DIR) / kind / "good"))
    files.push_back(e.path());
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return fs::file_size(a) > fs::file_size(b);
  });
  files.resize(std::min<std::size_t>(files.size(), 3));
  return files;
}

const bool registered = [] {
  for (const char* kind : {"emf", "wmf"})
    for (const auto& file : largest(kind)) {
      blocklab::graphics::Picture p;
      p.load(file.string());
      const Metafile m = *p.as_metafile();
      const std::string name = "metafile_draw/" + file.filename().string();
      benchmark::RegisterBenchmark(name.c_str(), player_case, m)->Unit(benchmark::kMillisecond);
#if defined(BLOCKLAB_BENCH_EMF2SVG)
      if (m.format() == Metafile::Format::Emf)
        benchmark::RegisterBenchmark((name + "/libemf2svg").c_str(), emf2svg_case, m)
            ->Unit(benchmark::kMillisecond);
#endif
    }
  return true;
}();

}  // namespace
