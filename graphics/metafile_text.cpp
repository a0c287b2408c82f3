// Code pages through iconv, one converter per thread and code page, opened on first use.
#include "graphics/metafile_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "graphics/gdi.h"

namespace blocklab::graphics {
namespace {

// Maps a font's character set to the iconv name of the code page its bytes are in. Every value not
// listed here falls to CP1252.
const char* code_page(std::uint8_t charset) {
  switch (charset) {
    case 128:
      return "CP932";
    case 129:
      return "CP949";
    case 130:
      return "CP1361";
    case 134:
      return "CP936";
    case 136:
      return "CP950";
    case 161:
      return "CP1253";
    case 162:
      return "CP1254";
    case 163:
      return "CP1258";
    case 177:
      return "CP1255";
    case 178:
      return "CP1256";
    case 186:
      return "CP1257";
    case 204:
      return "CP1251";
    case 222:
      return "CP874";
    case 238:
      return "CP1250";
    case 255:
      return "CP437";
    default:
      return "CP1252";
  }
}

// An open converter, closed with its thread.
class Converter {
 public:
  // iconv_open returns (iconv_t)-1 on failure; ok() tests for that value, and the destructor
  // closes only a converter that did open.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts in to out; a unit that cannot be converted becomes bad (in the target encoding)
  // and skip_bad bytes of the input are passed over.
  std::string run(std::string in, const std::string& bad, std::size_t skip_bad) {
    std::string out;
    char buffer[256];
    char* src = in.data();
    std::size_t left = in.size();
    // Resets the converter's shift state, so a state left by an earlier call on this shared
    // converter does not carry into this text.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      // iconv advances src, left, dst and room itself. What it wrote is appended before the result
      // is checked, so a full buffer (E2BIG) just means another pass through the loop.
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      // Any other failure (an invalid or incomplete sequence) puts bad in the output and passes
      // over skip_bad bytes, at most the bytes left, so a partial unit at the very end finishes
      // the loop.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        out += bad;
        const std::size_t n = std::min(skip_bad, left);
        src += n;
        left -= n;
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& converter(const char* to, const char* from) {
  // One map per thread, so no converter's state is shared between threads. The key joins target
  // and source, e.g. "CP932<UTF-16LE". A converter that failed to open stays in the map and is not
  // opened again.
  thread_local std::map<std::string, std::unique_ptr<Converter>> open;
  auto& c = open[std::string(to) + "<" + from];
  if (!c) c = std::make_unique<Converter>(to, from);
  return *c;
}

}  // namespace

// These are the five character sets that code_page maps to CP932, CP949, CP1361, CP936 and CP950.
bool double_byte_charset(std::uint8_t charset) {
  return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

std::vector<std::uint8_t> encode_text(const std::u16string& text, std::uint8_t charset) {
  std::vector<std::uint8_t> out;
  if (charset == gdi::SYMBOL_CHARSET) {
    // Symbol fonts' characters sit at U+F020..U+F0FF in UTF-16 and at their low byte in WMF.
    for (const char16_t c : text)
      out.push_back(c < 0x100 || (c >= 0xF000 && c <= 0xF0FF) ? static_cast<std::uint8_t>(c) : '?');
    return out;
  }
  // The input is built by hand as UTF-16LE, low byte first. A unit the code page cannot hold
  // becomes "?" and its two bytes are passed over. With no converter the result is empty.
  Converter& c = converter(code_page(charset), "UTF-16LE");
  std::string in;
  for (const char16_t u : text) {
    in += static_cast<char>(u & 0xFF);
    in += static_cast<char>(u >> 8);
  }
  const std::string bytes = c.ok() ? c.run(std::move(in), "?", 2) : std::string();
  out.assign(bytes.begin(), bytes.end());
  return out;
}

std::u16string decode_text(Bytes bytes, std::uint8_t charset) {
  std::u16string out;
  if (charset == gdi::SYMBOL_CHARSET) {
    // Symbol text keeps each byte as the character of the same value.
    for (const std::uint8_t b : bytes) out += static_cast<char16_t>(b);
    return out;
  }
  Converter& c = converter("UTF-16LE", code_page(charset));
  // Without a converter, each byte is widened as it stands.
  if (!c.ok()) {
    for (const std::uint8_t b : bytes) out += static_cast<char16_t>(b);
    return out;
  }
  // The replacement "?\0" is '?' in UTF-16LE, and one input byte is passed over for each bad unit.
  // The output is then read back two bytes per unit, low byte first; a lone trailing byte is
  // dropped.
  const std::string u = c.run(std::string(bytes.begin(), bytes.end()), std::string("?\0", 2), 1);
  for (std::size_t i = 0; i + 1 < u.size(); i += 2)
    out += static_cast<char16_t>(static_cast<std::uint8_t>(u[i]) |
                                 (static_cast<std::uint8_t>(u[i + 1]) << 8));
  return out;
}

}  // namespace blocklab::graphics
