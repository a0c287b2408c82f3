// Text of the metafile records: WMF text is bytes in the code page of the font's character set,
// EMF text is UTF-16. A character that the code page cannot hold becomes '?'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/byte_reader.h"

namespace blocklab::graphics {

std::vector<std::uint8_t> encode_text(const std::u16string& text, std::uint8_t charset);
std::u16string decode_text(Bytes bytes, std::uint8_t charset);
// Whether the character set's code page has characters of two bytes.
bool double_byte_charset(std::uint8_t charset);

}  // namespace blocklab::graphics
