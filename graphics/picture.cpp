#include "graphics/picture.h"

#include <new>

#include "graphics/bmp.h"
#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "graphics/metafile_convert.h"

namespace blocklab::graphics {

namespace {

// The text after the last dot of the file name, as written; empty when the name has no dot.
std::string extension_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string lower_extension(const std::string& path) { return lower(extension_of(path)); }

bool is_picture_name(const std::string& path) {
  const std::string kind = lower_extension(path);
  for (const auto known : kPictureExtensions)
    if (kind == known) return true;
  return false;
}

void Picture::load(const std::string& path) {
  const std::string ext = extension_of(path);
  const std::string kind = lower(ext);
  if (!is_picture_name(path))
    fail(format_text(text::kUnknownExtension, ext), "extension not bmp, ico, emf or wmf");
  const std::string_view invalid = kind == "bmp"   ? text::kBitmapInvalid
                                   : kind == "ico" ? text::kIconInvalid
                                                   : text::kMetafileInvalid;
  // Each kind looks at the file's first bytes before the rest is read, and a decoded graphic
  // that cannot be held in memory is not a picture this program can show. The old graphic stays
  // until the new one is whole.
  try {
    if (kind == "bmp") {
      graphic_ = bmp::decode(read_file_buffer(path, invalid, bmp::bytes_needed));  // not kept
    } else if (kind == "ico") {
      graphic_ = Icon::decode(read_file(path, invalid, Icon::bytes_needed));
    } else {
      const auto format = kind == "wmf" ? Metafile::Format::Wmf : Metafile::Format::Emf;
      graphic_ = Metafile::decode(read_file(path, invalid,
                                            [format](Bytes head, std::uint64_t size) {
                                              return Metafile::bytes_needed(head, size, format);
                                            }),
                                  format);
    }
  } catch (const std::bad_alloc&) {
    fail(invalid, "out of memory decoding");
  }
}

void Picture::save(const std::string& path) const {
  if (const auto* b = as_bitmap()) {
    write_file_replacing(path, bmp::encode(*b));
  } else if (const auto* i = as_icon()) {
    write_file_replacing(path, i->bytes());
  } else if (const auto* m = as_metafile()) {
    // A Windows metafile when the name ends in ".wmf", in any case; else an enhanced one. The
    // conversion is made in memory first and must load again, so that a failed one leaves any old
    // file as it was and a file that would not open is never written.
    const bool wmf = saved_extension(path) == "wmf";
    const auto to = wmf ? Metafile::Format::Wmf : Metafile::Format::Emf;
    if (m->format() == to) {
      write_file_replacing(path, m->bytes());
      return;
    }
    Metafile converted;
    try {
      converted = Metafile::decode(convert_metafile(*m, to), to);
    } catch (const GraphicsError& e) {
      fail(format_text(text::kCannotCreate, path), "conversion: " + e.detail());
    }
    write_file_replacing(path, converted.bytes());
  }
}

std::string_view Picture::saved_extension(const std::string& path) const {
  if (as_bitmap()) return "bmp";
  if (as_icon()) return "ico";
  if (as_metafile()) return lower(path).ends_with(".wmf") ? "wmf" : "emf";
  return "";
}

GraphicKind Picture::kind() const {
  switch (graphic_.index()) {
    case 1:
      return GraphicKind::Bitmap;
    case 2:
      return GraphicKind::Icon;
    case 3:
      return GraphicKind::Metafile;
    default:
      return GraphicKind::Empty;
  }
}

int Picture::width() const {
  return std::visit(
      [](const auto& g) {
        if constexpr (std::is_same_v<std::decay_t<decltype(g)>, std::monostate>)
          return 0;
        else
          return g.width();
      },
      graphic_);
}

int Picture::height() const {
  return std::visit(
      [](const auto& g) {
        if constexpr (std::is_same_v<std::decay_t<decltype(g)>, std::monostate>)
          return 0;
        else
          return g.height();
      },
      graphic_);
}

Bitmap& Picture::bitmap() {
  if (auto* b = std::get_if<Bitmap>(&graphic_)) return *b;
  fail(text::kNeedsBitmap, std::holds_alternative<std::monostate>(graphic_)
                               ? "no picture loaded"
                               : "graphic not a bitmap");
}

}  // namespace blocklab::graphics
