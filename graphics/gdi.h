// GDI's numbers, shared by both metafile kinds: pen and brush styles, hatches, text alignment,
// text-out options, mapping modes, background and fill modes, raster operations, stock objects,
// bitmap compressions and colour-table usage. The names are GDI's own, so a record read against
// Microsoft's documentation reads the same here. emf.h and wmf.h make them visible in their own
// namespaces too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace blocklab::graphics::gdi {

// Pen styles (the low nibble), end caps, joins and the cosmetic/geometric type.
constexpr std::uint32_t PS_SOLID = 0;
constexpr std::uint32_t PS_DASH = 1;
constexpr std::uint32_t PS_DOT = 2;
constexpr std::uint32_t PS_DASHDOT = 3;
constexpr std::uint32_t PS_DASHDOTDOT = 4;
constexpr std::uint32_t PS_NULL = 5;
constexpr std::uint32_t PS_INSIDEFRAME = 6;
constexpr std::uint32_t PS_USERSTYLE = 7;
constexpr std::uint32_t PS_ALTERNATE = 8;
constexpr std::uint32_t PS_STYLE_MASK = 0x0000000F;
constexpr std::uint32_t PS_ENDCAP_ROUND = 0x00000000;
constexpr std::uint32_t PS_ENDCAP_SQUARE = 0x00000100;
constexpr std::uint32_t PS_ENDCAP_FLAT = 0x00000200;
constexpr std::uint32_t PS_ENDCAP_MASK = 0x00000F00;
constexpr std::uint32_t PS_JOIN_ROUND = 0x00000000;
constexpr std::uint32_t PS_JOIN_BEVEL = 0x00001000;
constexpr std::uint32_t PS_JOIN_MITER = 0x00002000;
constexpr std::uint32_t PS_JOIN_MASK = 0x0000F000;
constexpr std::uint32_t PS_COSMETIC = 0x00000000;
constexpr std::uint32_t PS_GEOMETRIC = 0x00010000;
constexpr std::uint32_t PS_TYPE_MASK = 0x000F0000;

// Brush styles.
constexpr std::uint32_t BS_SOLID = 0;
constexpr std::uint32_t BS_NULL = 1;
constexpr std::uint32_t BS_HOLLOW = BS_NULL;
constexpr std::uint32_t BS_HATCHED = 2;
constexpr std::uint32_t BS_PATTERN = 3;
constexpr std::uint32_t BS_INDEXED = 4;
constexpr std::uint32_t BS_DIBPATTERN = 5;
constexpr std::uint32_t BS_DIBPATTERNPT = 6;
constexpr std::uint32_t BS_PATTERN8X8 = 7;
constexpr std::uint32_t BS_DIBPATTERN8X8 = 8;
constexpr std::uint32_t BS_MONOPATTERN = 9;

// Hatch styles.
constexpr std::uint32_t HS_HORIZONTAL = 0;
constexpr std::uint32_t HS_VERTICAL = 1;
constexpr std::uint32_t HS_FDIAGONAL = 2;
constexpr std::uint32_t HS_BDIAGONAL = 3;
constexpr std::uint32_t HS_CROSS = 4;
constexpr std::uint32_t HS_DIAGCROSS = 5;

// Text alignment: horizontal (mask 6), vertical (mask 24), current-position update.
constexpr std::uint32_t TA_NOUPDATECP = 0;
constexpr std::uint32_t TA_UPDATECP = 1;
constexpr std::uint32_t TA_LEFT = 0;
constexpr std::uint32_t TA_RIGHT = 2;
constexpr std::uint32_t TA_CENTER = 6;
constexpr std::uint32_t TA_HORIZONTAL_MASK = 6;
constexpr std::uint32_t TA_TOP = 0;
constexpr std::uint32_t TA_BOTTOM = 8;
constexpr std::uint32_t TA_BASELINE = 24;
constexpr std::uint32_t TA_VERTICAL_MASK = 24;
constexpr std::uint32_t TA_RTLREADING = 256;
constexpr std::uint32_t TA_MASK = TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING;

// ExtTextOut options.
constexpr std::uint32_t ETO_OPAQUE = 0x0002;
constexpr std::uint32_t ETO_CLIPPED = 0x0004;
constexpr std::uint32_t ETO_GLYPH_INDEX = 0x0010;
constexpr std::uint32_t ETO_RTLREADING = 0x0080;
constexpr std::uint32_t ETO_NO_RECT = 0x0100;  // EMF only: the record carries no rectangle
constexpr std::uint32_t ETO_SMALL_CHARS = 0x0200;
constexpr std::uint32_t ETO_NUMERICSLOCAL = 0x0400;
constexpr std::uint32_t ETO_NUMERICSLATIN = 0x0800;
constexpr std::uint32_t ETO_IGNORELANGUAGE = 0x1000;
constexpr std::uint32_t ETO_PDY = 0x2000;  // the spacing array holds x and y per character
constexpr std::uint32_t ETO_REVERSE_INDEX_MAP = 0x10000;

// Mapping modes.
constexpr std::uint32_t MM_TEXT = 1;
constexpr std::uint32_t MM_LOMETRIC = 2;
constexpr std::uint32_t MM_HIMETRIC = 3;
constexpr std::uint32_t MM_LOENGLISH = 4;
constexpr std::uint32_t MM_HIENGLISH = 5;
constexpr std::uint32_t MM_TWIPS = 6;
constexpr std::uint32_t MM_ISOTROPIC = 7;
constexpr std::uint32_t MM_ANISOTROPIC = 8;

// Background modes and polygon fill modes.
constexpr std::uint32_t TRANSPARENT = 1;
constexpr std::uint32_t OPAQUE = 2;
constexpr std::uint32_t ALTERNATE = 1;
constexpr std::uint32_t WINDING = 2;

// Binary raster operations (SetROP2).
constexpr std::uint32_t R2_BLACK = 1;
constexpr std::uint32_t R2_NOTMERGEPEN = 2;
constexpr std::uint32_t R2_MASKNOTPEN = 3;
constexpr std::uint32_t R2_NOTCOPYPEN = 4;
constexpr std::uint32_t R2_MASKPENNOT = 5;
constexpr std::uint32_t R2_NOT = 6;
constexpr std::uint32_t R2_XORPEN = 7;
constexpr std::uint32_t R2_NOTMASKPEN = 8;
constexpr std::uint32_t R2_MASKPEN = 9;
constexpr std::uint32_t R2_NOTXORPEN = 10;
constexpr std::uint32_t R2_NOP = 11;
constexpr std::uint32_t R2_MERGENOTPEN = 12;
constexpr std::uint32_t R2_COPYPEN = 13;
constexpr std::uint32_t R2_MERGEPENNOT = 14;
constexpr std::uint32_t R2_MERGEPEN = 15;
constexpr std::uint32_t R2_WHITE = 16;

// Ternary raster operations (blits); the high word is the operation index, the low word its
// code. WMF records keep the high word only in some records, as the documented 32-bit value.
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t NOTSRCERASE = 0x001100A6;
constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
constexpr std::uint32_t SRCERASE = 0x00440328;
constexpr std::uint32_t DSTINVERT = 0x00550009;
constexpr std::uint32_t PATINVERT = 0x005A0049;
constexpr std::uint32_t SRCINVERT = 0x00660046;
constexpr std::uint32_t SRCAND = 0x008800C6;
constexpr std::uint32_t MERGEPAINT = 0x00BB0226;
constexpr std::uint32_t MERGECOPY = 0x00C000CA;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t SRCPAINT = 0x00EE0086;
constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t PATPAINT = 0x00FB0A09;
constexpr std::uint32_t WHITENESS = 0x00FF0062;
// "D": the destination left as it is. Not one of GDI's names, but files use it to draw nothing.
constexpr std::uint32_t DSTCOPY = 0x00AA0029;

// Stretch-blit modes.
constexpr std::uint32_t BLACKONWHITE = 1;
constexpr std::uint32_t WHITEONBLACK = 2;
constexpr std::uint32_t COLORONCOLOR = 3;
constexpr std::uint32_t HALFTONE = 4;

// Region combination modes.
constexpr std::uint32_t RGN_AND = 1;
constexpr std::uint32_t RGN_OR = 2;
constexpr std::uint32_t RGN_XOR = 3;
constexpr std::uint32_t RGN_DIFF = 4;
constexpr std::uint32_t RGN_COPY = 5;

// Stock objects: an object index with the high bit set names one of these.
constexpr std::uint32_t STOCK_OBJECT = 0x80000000;
constexpr std::uint32_t WHITE_BRUSH = 0;
constexpr std::uint32_t LTGRAY_BRUSH = 1;
constexpr std::uint32_t GRAY_BRUSH = 2;
constexpr std::uint32_t DKGRAY_BRUSH = 3;
constexpr std::uint32_t BLACK_BRUSH = 4;
constexpr std::uint32_t NULL_BRUSH = 5;
constexpr std::uint32_t WHITE_PEN = 6;
constexpr std::uint32_t BLACK_PEN = 7;
constexpr std::uint32_t NULL_PEN = 8;
constexpr std::uint32_t OEM_FIXED_FONT = 10;
constexpr std::uint32_t ANSI_FIXED_FONT = 11;
constexpr std::uint32_t ANSI_VAR_FONT = 12;
constexpr std::uint32_t SYSTEM_FONT = 13;
constexpr std::uint32_t DEVICE_DEFAULT_FONT = 14;
constexpr std::uint32_t DEFAULT_PALETTE = 15;
constexpr std::uint32_t SYSTEM_FIXED_FONT = 16;
constexpr std::uint32_t DEFAULT_GUI_FONT = 17;
constexpr std::uint32_t DC_BRUSH = 18;
constexpr std::uint32_t DC_PEN = 19;

// Bitmap compressions and how a colour table is used.
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_JPEG = 4;
constexpr std::uint32_t BI_PNG = 5;
constexpr std::uint32_t DIB_RGB_COLORS = 0;
constexpr std::uint32_t DIB_PAL_COLORS = 1;
constexpr std::uint32_t DIB_PAL_INDICES = 2;

// Font weights and character sets.
constexpr std::int32_t FW_DONTCARE = 0;
constexpr std::int32_t FW_NORMAL = 400;
constexpr std::int32_t FW_BOLD = 700;
constexpr std::uint8_t ANSI_CHARSET = 0;
constexpr std::uint8_t DEFAULT_CHARSET = 1;
constexpr std::uint8_t SYMBOL_CHARSET = 2;
constexpr std::uint8_t OEM_CHARSET = 255;
constexpr std::size_t LF_FACESIZE = 32;  // characters in a font's face name, the NUL included

// Arc direction and flood-fill kinds.
constexpr std::uint32_t AD_COUNTERCLOCKWISE = 1;
constexpr std::uint32_t AD_CLOCKWISE = 2;
constexpr std::uint32_t FLOODFILLBORDER = 0;
constexpr std::uint32_t FLOODFILLSURFACE = 1;

// Layout (mirroring) and mapper flags.
constexpr std::uint32_t LAYOUT_LTR = 0;
constexpr std::uint32_t LAYOUT_RTL = 1;
constexpr std::uint32_t LAYOUT_BITMAPORIENTATIONPRESERVED = 8;

// Character sets whose text bytes need a code page of their own.
constexpr std::uint8_t SHIFTJIS_CHARSET = 128;
constexpr std::uint8_t HANGUL_CHARSET = 129;
constexpr std::uint8_t GB2312_CHARSET = 134;
constexpr std::uint8_t CHINESEBIG5_CHARSET = 136;
constexpr std::uint8_t GREEK_CHARSET = 161;
constexpr std::uint8_t TURKISH_CHARSET = 162;
constexpr std::uint8_t HEBREW_CHARSET = 177;
constexpr std::uint8_t ARABIC_CHARSET = 178;
constexpr std::uint8_t BALTIC_CHARSET = 186;
constexpr std::uint8_t RUSSIAN_CHARSET = 204;
constexpr std::uint8_t THAI_CHARSET = 222;
constexpr std::uint8_t EASTEUROPE_CHARSET = 238;

}  // namespace blocklab::graphics::gdi
