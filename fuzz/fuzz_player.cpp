// libFuzzer harness for the GDI player: any input the picture layer accepts as a metafile (EMF or
// WMF, by its content) is drawn offscreen as the window draws it, at its own size up to 4096 x
// 4096; the rest throws GraphicsError. scripts/fuzz runs it with -timeout and -rss_limit_mb taken
// from the player's guarantee (app/render/gdi_player.h), so that a unit slower or larger than the
// guarantee allows is a finding, as a crash is.
#include <QGuiApplication>
#include <QImage>

#include "graphic_image.h"
#include "graphics/errors.h"
#include "graphics/metafile.h"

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
    const QImage img = render::metafile_image(m);
    (void)img;
  } catch (const graphics::GraphicsError&) {
  }
  return 0;
}
