// libFuzzer harness for the GDI player: any input the picture layer accepts as a metafile (EMF or
// WMF, by its content) is drawn into a small QImage offscreen; the rest throws GraphicsError.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "graphics/errors.h"
#include "graphics/metafile.h"
#include "metafile_player.h"

// Fontconfig keeps what Qt's font lookups make for the faces the inputs name until the program
// ends; that is its cache, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace blocklab;
  try {
    const auto m = graphics::Metafile::decode({data, data + size}, graphics::Metafile::Format::Emf);
    // Drawn small, so that each run stays quick; the player maps the picture onto it. The image
    // is kept from run to run while its size stays: a new one per run cost more (allocation and
    // page faults under ASan) than drawing most inputs.
    static QImage img;
    const QSize canvas(std::min(m.width(), 256), std::min(m.height(), 256));
    if (img.size() != canvas) img = QImage(canvas, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    const QRectF target(0, 0, img.width(), img.height());
    if (m.format() == graphics::Metafile::Format::Emf)
      render::play_emf(m, painter, target);
    else
      render::play_wmf(m, painter, target);
  } catch (const graphics::GraphicsError&) {
  }
  return 0;
}
