/*
 * Sends blocklab-cli's outputs either straight to a stream for "-" or to a file replaced whole
 * through graphics::write_file_replacing, encodes the study's 8-bit images as PNG with libspng,
 * and checks names before writing. refuse_over_pictures throws when a non-picture output would
 * land on an input or an existing picture file, while warn_extension only warns. save_picture
 * warns first and then saves, so the warning appears even when the save throws.
 */
#include "cli/outputs.h"

#include <spng.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "cli/texts.h"
#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "graphics/picture.h"

namespace blocklab::cli {

void write_output(const std::string& path, std::string_view bytes, std::ostream& out) {
  if (path == kStandardOutput) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed at once, so the bytes leave before any later text on standard error.
    out.flush();
    return;
  }
  graphics::write_file_replacing(path, bytes);
}

std::vector<std::uint8_t> png_of(const study::Image& image) {
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                           spng_ctx_free);
  // A null encoder context is reported as running out of memory.
  if (!ctx) throw std::bad_alloc();
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width);
  ihdr.height = static_cast<std::uint32_t>(image.height);
  ihdr.bit_depth = 8;
  // Three channels are encoded as RGB; any other count is encoded as gray.
  ihdr.color_type = image.channels == 3 ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_GRAYSCALE;
  int error = spng_set_ihdr(ctx.get(), &ihdr);
  if (!error)
    error = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  // Any earlier error skips the later steps and leaves buffer null, so the single throw reports
  // the first error code.
  void* buffer = error ? nullptr : spng_get_png_buffer(ctx.get(), &size, &error);
  if (!buffer) throw std::runtime_error(std::string("PNG: ") + spng_strerror(error));
  // The buffer libspng returns is freed with std::free once its bytes are copied into the vector.
  const std::unique_ptr<void, void (*)(void*)> owned(buffer, std::free);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  return {bytes, bytes + size};
}

namespace {

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Device and inode are compared, so two names of one file match; a name that stat cannot find
  // never matches.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

void save_picture(const graphics::Picture& picture, const std::string& path, std::ostream& err) {
  warn_extension(path, picture.saved_extension(path), err);
  picture.save(path);
}

void refuse_over_pictures(const std::vector<std::string>& inputs,
                          const std::vector<std::string>& outputs) {
  for (const auto& output : outputs) {
    if (output.empty() || output == kStandardOutput) continue;
    struct stat st {};
    // An output is refused when it has a picture's name and already exists, or when it is any
    // input under any name.
    bool over = graphics::is_picture_name(output) && ::stat(output.c_str(), &st) == 0;
    for (const auto& input : inputs) over = over || same_file(input, output);
    if (over) throw std::invalid_argument(graphics::format_text(text::kOverPicture, output));
  }
}

void warn_extension(const std::string& path, std::string_view extension, std::ostream& err) {
  if (path == kStandardOutput || extension.empty()) return;
  const std::string given = graphics::lower_extension(path);
  // Nothing is said for names without an extension or with the one written; "plot.txt" written as
  // svg warns "… written as svg, not as its extension .txt says".
  if (given.empty() || given == extension) return;
  err << text::kProgramPrefix << "warning: " << path << " is written as " << std::string(extension)
      << ", not as its extension ." << given << " says\n";
}

}  // namespace blocklab::cli
