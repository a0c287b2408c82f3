// The enhanced metafile (EMF) format: record types, the header record's layout and the EMF-only
// numbers (world-transform modes, PolyDraw point types, comment kinds, blend options). A record is
// a 32-bit type, a 32-bit size in bytes (a multiple of 4, at least 8, the header included) and its
// parameters; the first record is EMR_HEADER and the last EMR_EOF. GDI's shared numbers (gdi.h)
// are visible here as emf::PS_NULL and so on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/gdi.h"

namespace blocklab::graphics::emf {

using namespace gdi;

// Record types.
constexpr std::uint32_t EMR_HEADER = 1;
constexpr std::uint32_t EMR_POLYBEZIER = 2;
constexpr std::uint32_t EMR_POLYGON = 3;
constexpr std::uint32_t EMR_POLYLINE = 4;
constexpr std::uint32_t EMR_POLYBEZIERTO = 5;
constexpr std::uint32_t EMR_POLYLINETO = 6;
constexpr std::uint32_t EMR_POLYPOLYLINE = 7;
constexpr std::uint32_t EMR_POLYPOLYGON = 8;
constexpr std::uint32_t EMR_SETWINDOWEXTEX = 9;
constexpr std::uint32_t EMR_SETWINDOWORGEX = 10;
constexpr std::uint32_t EMR_SETVIEWPORTEXTEX = 11;
constexpr std::uint32_t EMR_SETVIEWPORTORGEX = 12;
constexpr std::uint32_t EMR_SETBRUSHORGEX = 13;
constexpr std::uint32_t EMR_EOF = 14;
constexpr std::uint32_t EMR_SETPIXELV = 15;
constexpr std::uint32_t EMR_SETMAPPERFLAGS = 16;
constexpr std::uint32_t EMR_SETMAPMODE = 17;
constexpr std::uint32_t EMR_SETBKMODE = 18;
constexpr std::uint32_t EMR_SETPOLYFILLMODE = 19;
constexpr std::uint32_t EMR_SETROP2 = 20;
constexpr std::uint32_t EMR_SETSTRETCHBLTMODE = 21;
constexpr std::uint32_t EMR_SETTEXTALIGN = 22;
constexpr std::uint32_t EMR_SETCOLORADJUSTMENT = 23;
constexpr std::uint32_t EMR_SETTEXTCOLOR = 24;
constexpr std::uint32_t EMR_SETBKCOLOR = 25;
constexpr std::uint32_t EMR_OFFSETCLIPRGN = 26;
constexpr std::uint32_t EMR_MOVETOEX = 27;
constexpr std::uint32_t EMR_SETMETARGN = 28;
constexpr std::uint32_t EMR_EXCLUDECLIPRECT = 29;
constexpr std::uint32_t EMR_INTERSECTCLIPRECT = 30;
constexpr std::uint32_t EMR_SCALEVIEWPORTEXTEX = 31;
constexpr std::uint32_t EMR_SCALEWINDOWEXTEX = 32;
constexpr std::uint32_t EMR_SAVEDC = 33;
constexpr std::uint32_t EMR_RESTOREDC = 34;
constexpr std::uint32_t EMR_SETWORLDTRANSFORM = 35;
constexpr std::uint32_t EMR_MODIFYWORLDTRANSFORM = 36;
constexpr std::uint32_t EMR_SELECTOBJECT = 37;
constexpr std::uint32_t EMR_CREATEPEN = 38;
constexpr std::uint32_t EMR_CREATEBRUSHINDIRECT = 39;
constexpr std::uint32_t EMR_DELETEOBJECT = 40;
constexpr std::uint32_t EMR_ANGLEARC = 41;
constexpr std::uint32_t EMR_ELLIPSE = 42;
constexpr std::uint32_t EMR_RECTANGLE = 43;
constexpr std::uint32_t EMR_ROUNDRECT = 44;
constexpr std::uint32_t EMR_ARC = 45;
constexpr std::uint32_t EMR_CHORD = 46;
constexpr std::uint32_t EMR_PIE = 47;
constexpr std::uint32_t EMR_SELECTPALETTE = 48;
constexpr std::uint32_t EMR_CREATEPALETTE = 49;
constexpr std::uint32_t EMR_SETPALETTEENTRIES = 50;
constexpr std::uint32_t EMR_RESIZEPALETTE = 51;
constexpr std::uint32_t EMR_REALIZEPALETTE = 52;
constexpr std::uint32_t EMR_EXTFLOODFILL = 53;
constexpr std::uint32_t EMR_LINETO = 54;
constexpr std::uint32_t EMR_ARCTO = 55;
constexpr std::uint32_t EMR_POLYDRAW = 56;
constexpr std::uint32_t EMR_SETARCDIRECTION = 57;
constexpr std::uint32_t EMR_SETMITERLIMIT = 58;
constexpr std::uint32_t EMR_BEGINPATH = 59;
constexpr std::uint32_t EMR_ENDPATH = 60;
constexpr std::uint32_t EMR_CLOSEFIGURE = 61;
constexpr std::uint32_t EMR_FILLPATH = 62;
constexpr std::uint32_t EMR_STROKEANDFILLPATH = 63;
constexpr std::uint32_t EMR_STROKEPATH = 64;
constexpr std::uint32_t EMR_FLATTENPATH = 65;
constexpr std::uint32_t EMR_WIDENPATH = 66;
constexpr std::uint32_t EMR_SELECTCLIPPATH = 67;
constexpr std::uint32_t EMR_ABORTPATH = 68;
constexpr std::uint32_t EMR_GDICOMMENT = 70;
constexpr std::uint32_t EMR_FILLRGN = 71;
constexpr std::uint32_t EMR_FRAMERGN = 72;
constexpr std::uint32_t EMR_INVERTRGN = 73;
constexpr std::uint32_t EMR_PAINTRGN = 74;
constexpr std::uint32_t EMR_EXTSELECTCLIPRGN = 75;
constexpr std::uint32_t EMR_BITBLT = 76;
constexpr std::uint32_t EMR_STRETCHBLT = 77;
constexpr std::uint32_t EMR_MASKBLT = 78;
constexpr std::uint32_t EMR_PLGBLT = 79;
constexpr std::uint32_t EMR_SETDIBITSTODEVICE = 80;
constexpr std::uint32_t EMR_STRETCHDIBITS = 81;
constexpr std::uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr std::uint32_t EMR_EXTTEXTOUTA = 83;
constexpr std::uint32_t EMR_EXTTEXTOUTW = 84;
constexpr std::uint32_t EMR_POLYBEZIER16 = 85;
constexpr std::uint32_t EMR_POLYGON16 = 86;
constexpr std::uint32_t EMR_POLYLINE16 = 87;
constexpr std::uint32_t EMR_POLYBEZIERTO16 = 88;
constexpr std::uint32_t EMR_POLYLINETO16 = 89;
constexpr std::uint32_t EMR_POLYPOLYLINE16 = 90;
constexpr std::uint32_t EMR_POLYPOLYGON16 = 91;
constexpr std::uint32_t EMR_POLYDRAW16 = 92;
constexpr std::uint32_t EMR_CREATEMONOBRUSH = 93;
constexpr std::uint32_t EMR_CREATEDIBPATTERNBRUSHPT = 94;
constexpr std::uint32_t EMR_EXTCREATEPEN = 95;
constexpr std::uint32_t EMR_POLYTEXTOUTA = 96;
constexpr std::uint32_t EMR_POLYTEXTOUTW = 97;
constexpr std::uint32_t EMR_SETICMMODE = 98;
constexpr std::uint32_t EMR_CREATECOLORSPACE = 99;
constexpr std::uint32_t EMR_SETCOLORSPACE = 100;
constexpr std::uint32_t EMR_DELETECOLORSPACE = 101;
constexpr std::uint32_t EMR_GLSRECORD = 102;
constexpr std::uint32_t EMR_GLSBOUNDEDRECORD = 103;
constexpr std::uint32_t EMR_PIXELFORMAT = 104;
constexpr std::uint32_t EMR_DRAWESCAPE = 105;
constexpr std::uint32_t EMR_EXTESCAPE = 106;
constexpr std::uint32_t EMR_SMALLTEXTOUT = 108;
constexpr std::uint32_t EMR_FORCEUFIMAPPING = 109;
constexpr std::uint32_t EMR_NAMEDESCAPE = 110;
constexpr std::uint32_t EMR_COLORCORRECTPALETTE = 111;
constexpr std::uint32_t EMR_SETICMPROFILEA = 112;
constexpr std::uint32_t EMR_SETICMPROFILEW = 113;
constexpr std::uint32_t EMR_ALPHABLEND = 114;
constexpr std::uint32_t EMR_SETLAYOUT = 115;
constexpr std::uint32_t EMR_TRANSPARENTBLT = 116;
constexpr std::uint32_t EMR_GRADIENTFILL = 118;
constexpr std::uint32_t EMR_SETLINKEDUFIS = 119;
constexpr std::uint32_t EMR_SETTEXTJUSTIFICATION = 120;
constexpr std::uint32_t EMR_COLORMATCHTOTARGETW = 121;
constexpr std::uint32_t EMR_CREATECOLORSPACEW = 122;
constexpr std::uint32_t EMR_MAX = 122;  // the highest type GDI knows

// Every record starts with its type and its size in bytes.
constexpr std::size_t kRecordHeaderBytes = 8;
constexpr std::size_t kRecordType = 0;
constexpr std::size_t kRecordSize = 4;

// The header record (EMR_HEADER): byte offsets inside it. Rectangles are left, top, right, bottom
// as 32-bit signed values; sizes are cx, cy. The base header is 88 bytes; writers since Windows 95
// add the pixel-format fields (100 bytes) and since Windows 98/2000 the size in micrometres (108).
namespace header {
constexpr std::size_t kBounds = 8;  // inclusive box of what is drawn, in device pixels
constexpr std::size_t kFrame = 24;  // the picture's frame, inclusive, in 0.01 mm
constexpr std::size_t kSignature = 40;
constexpr std::size_t kVersion = 44;
constexpr std::size_t kBytes = 48;              // the whole file's size
constexpr std::size_t kRecords = 52;            // number of records, header and EOF included
constexpr std::size_t kHandles = 56;            // 16 bits: object table size, entry 0 included
constexpr std::size_t kReserved = 58;           // 16 bits, 0
constexpr std::size_t kDescriptionChars = 60;   // UTF-16 units, 0 when there is none
constexpr std::size_t kDescriptionOffset = 64;  // from the record's start
constexpr std::size_t kPaletteEntries = 68;
constexpr std::size_t kDevice = 72;       // reference device in pixels (cx, cy)
constexpr std::size_t kMillimeters = 80;  // reference device in millimetres (cx, cy)
constexpr std::size_t kBaseBytes = 88;
constexpr std::size_t kPixelFormatBytes = 88;
constexpr std::size_t kPixelFormatOffset = 92;
constexpr std::size_t kOpenGL = 96;
constexpr std::size_t kExtension1Bytes = 100;
constexpr std::size_t kMicrometers = 100;  // reference device in micrometres (cx, cy)
constexpr std::size_t kExtension2Bytes = 108;
}  // namespace header

constexpr std::uint32_t ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
constexpr std::uint32_t ENHMETA_VERSION = 0x00010000;

// The EOF record: palette entry count, offset to them, then the record size again.
constexpr std::size_t kEofBytes = 20;

// World-transform modes (EMR_MODIFYWORLDTRANSFORM). A transform is six 32-bit floats: eM11,
// eM12, eM21, eM22, eDx, eDy, mapping (x, y) to (x·eM11 + y·eM21 + eDx, x·eM12 + y·eM22 + eDy).
constexpr std::uint32_t MWT_IDENTITY = 1;
constexpr std::uint32_t MWT_LEFTMULTIPLY = 2;
constexpr std::uint32_t MWT_RIGHTMULTIPLY = 3;
constexpr std::uint32_t MWT_SET = 4;

// Graphics modes (GM_ADVANCED enables world transforms).
constexpr std::uint32_t GM_COMPATIBLE = 1;
constexpr std::uint32_t GM_ADVANCED = 2;

// EMR_POLYDRAW point types.
constexpr std::uint8_t PT_CLOSEFIGURE = 0x01;
constexpr std::uint8_t PT_LINETO = 0x02;
constexpr std::uint8_t PT_BEZIERTO = 0x04;
constexpr std::uint8_t PT_MOVETO = 0x06;

// EMR_GDICOMMENT: the 32-bit identifier after the data size.
constexpr std::uint32_t EMR_COMMENT_EMFSPOOL = 0x00000000;
constexpr std::uint32_t EMR_COMMENT_EMFPLUS = 0x2B464D45;  // "EMF+"
constexpr std::uint32_t EMR_COMMENT_PUBLIC = 0x43494447;   // "GDIC"

// EMR_ALPHABLEND's blend function: operation, flags, constant alpha, alpha format.
constexpr std::uint8_t AC_SRC_OVER = 0x00;
constexpr std::uint8_t AC_SRC_ALPHA = 0x01;

// EMR_GRADIENTFILL modes.
constexpr std::uint32_t GRADIENT_FILL_RECT_H = 0;
constexpr std::uint32_t GRADIENT_FILL_RECT_V = 1;
constexpr std::uint32_t GRADIENT_FILL_TRIANGLE = 2;

// EMR_SETICMMODE values.
constexpr std::uint32_t ICM_OFF = 1;
constexpr std::uint32_t ICM_ON = 2;
constexpr std::uint32_t ICM_QUERY = 3;

// The LOGPEN / EXTLOGPEN / LOGBRUSH / LOGFONTW sizes in bytes.
constexpr std::size_t kLogPenBytes = 16;          // style, width (x, y), colour
constexpr std::size_t kLogBrushBytes = 12;        // style, colour, hatch
constexpr std::size_t kLogFontWBytes = 92;        // height … face name (32 UTF-16 units)
constexpr std::size_t kExtLogPenFixedBytes = 24;  // style, width, brush style, colour, hatch, count

}  // namespace blocklab::graphics::emf
