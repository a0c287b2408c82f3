// The picture layer's failures: one exception type, a UserError whose what() is the text the user
// sees and whose detail() says to a developer which rule the input broke.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/user_error.h"

namespace blocklab::graphics {

class GraphicsError : public support::UserError {
 public:
  using support::UserError::UserError;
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

// Throws GraphicsError: message for the user, detail for the developer.
[[noreturn]] void fail(std::string_view message, std::string_view detail = {});

// An offset or value for a detail, as "0x36".
std::string hex(std::uint64_t value);

}  // namespace blocklab::graphics
