// Where blocklab-cli's outputs go: a file, replaced whole through the picture layer's atomic
// writer, or standard output for "-"; a PNG encoder for the study's pictures; and a warning when a
// file's extension names another format than the one written.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/picture.h"
#include "study/pictures.h"

namespace blocklab::cli {

inline constexpr std::string_view kStandardOutput = "-";

// Writes bytes to path, or to out when path is "-". Throws "Cannot create file %s".
void write_output(const std::string& path, std::string_view bytes, std::ostream& out);

// A PNG file of the image (8-bit gray or RGB), encoded with libspng.
std::vector<std::uint8_t> png_of(const study::Image& image);

// Saves picture to path as Save does, first warning on err when the name's extension is not the
// format written (a bitmap under .wmf or .png, a metafile under .bmp).
void save_picture(const graphics::Picture& picture, const std::string& path, std::ostream& err);

// Throws (exit 1, nothing written) when an output that is not a picture (text, a chart, a PNG)
// would go over a picture: the same file as one of inputs under any name, or a file there is
// under a name a picture opens by (.bmp, .ico, .emf, .wmf). "-" and empty outputs pass; a new
// name of a picture's kind is written, with warn_extension's warning.
void refuse_over_pictures(const std::vector<std::string>& inputs,
                          const std::vector<std::string>& outputs);

// Warns on err when path ends in an extension other than extension ("png", "svg", "csv", ...);
// "-" and names without an extension pass quietly.
void warn_extension(const std::string& path, std::string_view extension, std::ostream& err);

}  // namespace blocklab::cli
