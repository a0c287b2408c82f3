// The picture layer's failures: one exception type whose what() is the text the user sees.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace blocklab::graphics {

class GraphicsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace text {
inline constexpr std::string_view kUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr std::string_view kCannotOpen = "Cannot open file %s";
inline constexpr std::string_view kCannotCreate = "Cannot create file %s";
inline constexpr std::string_view kBitmapInvalid = "Bitmap image is not valid";
inline constexpr std::string_view kIconInvalid = "Icon image is not valid";
inline constexpr std::string_view kMetafileInvalid = "Metafile is not valid";
inline constexpr std::string_view kNeedsBitmap = "Can only modify an image if it contains a bitmap";
}  // namespace text

// Replaces the one "%s" in pattern by arg.
std::string format_text(std::string_view pattern, std::string_view arg);

[[noreturn]] void fail(std::string_view message);

}  // namespace blocklab::graphics
