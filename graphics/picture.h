// A picture holds nothing or one graphic: a bitmap, an icon or a metafile. Loading picks the kind
// by the name's extension (case-insensitive); saving writes the graphic in its own format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/icon.h"
#include "graphics/metafile.h"

namespace blocklab::graphics {

enum class GraphicKind { Empty, Bitmap, Icon, Metafile };

// The extensions (in lower case) a picture file opens by.
inline constexpr std::array<std::string_view, 4> kPictureExtensions = {"bmp", "ico", "emf", "wmf"};
// path's extension in lower case ("" without one).
std::string lower_extension(const std::string& path);
// Whether path's extension, in any case, is one a picture file opens by.
bool is_picture_name(const std::string& path);

class Picture {
 public:
  Picture() = default;
  explicit Picture(Bitmap b) : graphic_(std::move(b)) {}

  // Replaces the graphic only when the whole load succeeds; throws GraphicsError with the
  // user's text otherwise ("Unknown picture file extension (.%s)", "Cannot open file %s",
  // "Bitmap image is not valid", "Icon image is not valid", "Metafile is not valid").
  void load(const std::string& path);
  // Writes the graphic in its own format whatever the extension (a metafile as WMF when the
  // name ends in ".wmf", else EMF), through write_file_replacing, so a failed save leaves the
  // old file as it was. An empty picture writes nothing. Throws "Cannot create file %s".
  void save(const std::string& path) const;
  // The extension of the format save(path) writes: "bmp", "ico", "emf" or "wmf" ("" when empty).
  std::string_view saved_extension(const std::string& path) const;

  GraphicKind kind() const;
  bool empty() const { return kind() == GraphicKind::Empty; }
  int width() const;   // 0 when empty
  int height() const;  // 0 when empty

  // The drawing surface: the bitmap, or "Can only modify an image if it contains a bitmap".
  // Callers ask for it only when they have a pixel to read or draw.
  Bitmap& bitmap();
  const Bitmap* as_bitmap() const { return std::get_if<Bitmap>(&graphic_); }
  const Icon* as_icon() const { return std::get_if<Icon>(&graphic_); }
  const Metafile* as_metafile() const { return std::get_if<Metafile>(&graphic_); }

  void clear() { graphic_ = std::monostate{}; }

 private:
  std::variant<std::monostate, Bitmap, Icon, Metafile> graphic_;
};

}  // namespace blocklab::graphics
