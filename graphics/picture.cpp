#include "graphics/picture.h"

#include "graphics/errors.h"

namespace blocklab::graphics {

void Picture::load(const std::string& path) {
  // The codecs come with the picture-file work; until then every load fails cleanly.
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  fail(format_text(text::kUnknownExtension, has_ext ? path.substr(dot + 1) : std::string()));
}

void Picture::save(const std::string& path) const {
  if (empty()) return;
  fail(format_text(text::kCannotCreate, path));
}

GraphicKind Picture::kind() const {
  switch (graphic_.index()) {
    case 1: return GraphicKind::Bitmap;
    case 2: return GraphicKind::Icon;
    case 3: return GraphicKind::Metafile;
    default: return GraphicKind::Empty;
  }
}

int Picture::width() const {
  return std::visit(
      [](const auto& g) {
        if constexpr (std::is_same_v<std::decay_t<decltype(g)>, std::monostate>) return 0;
        else return g.width();
      },
      graphic_);
}

int Picture::height() const {
  return std::visit(
      [](const auto& g) {
        if constexpr (std::is_same_v<std::decay_t<decltype(g)>, std::monostate>) return 0;
        else return g.height();
      },
      graphic_);
}

Bitmap& Picture::bitmap() {
  if (auto* b = std::get_if<Bitmap>(&graphic_)) return *b;
  fail(text::kNeedsBitmap);
}

}  // namespace blocklab::graphics
