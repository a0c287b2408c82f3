// The Windows metafile (WMF) format: record functions, the placeable and standard header layouts,
// and WMF-only numbers (escape functions). A record is a 32-bit size in 16-bit words (at least 3,
// the size and function included), a 16-bit function and its 16-bit parameters, which GDI writes
// in the reverse order of the call's arguments (a rectangle is bottom, right, top, left). The
// low byte of a function is its index and the high byte its parameter count where that is fixed.
// GDI's shared numbers (gdi.h) are visible here as wmf::PS_NULL and so on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/gdi.h"

namespace blocklab::graphics::wmf {

using namespace gdi;

// Record functions.
constexpr std::uint16_t META_EOF = 0x0000;
constexpr std::uint16_t META_SAVEDC = 0x001E;
constexpr std::uint16_t META_REALIZEPALETTE = 0x0035;
constexpr std::uint16_t META_SETPALENTRIES = 0x0037;
constexpr std::uint16_t META_CREATEPALETTE = 0x00F7;
constexpr std::uint16_t META_SETBKMODE = 0x0102;
constexpr std::uint16_t META_SETMAPMODE = 0x0103;
constexpr std::uint16_t META_SETROP2 = 0x0104;
constexpr std::uint16_t META_SETRELABS = 0x0105;
constexpr std::uint16_t META_SETPOLYFILLMODE = 0x0106;
constexpr std::uint16_t META_SETSTRETCHBLTMODE = 0x0107;
constexpr std::uint16_t META_SETTEXTCHAREXTRA = 0x0108;
constexpr std::uint16_t META_RESTOREDC = 0x0127;
constexpr std::uint16_t META_INVERTREGION = 0x012A;
constexpr std::uint16_t META_PAINTREGION = 0x012B;
constexpr std::uint16_t META_SELECTCLIPREGION = 0x012C;
constexpr std::uint16_t META_SELECTOBJECT = 0x012D;
constexpr std::uint16_t META_SETTEXTALIGN = 0x012E;
constexpr std::uint16_t META_RESIZEPALETTE = 0x0139;
constexpr std::uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
constexpr std::uint16_t META_SETLAYOUT = 0x0149;
constexpr std::uint16_t META_DELETEOBJECT = 0x01F0;
constexpr std::uint16_t META_CREATEPATTERNBRUSH = 0x01F9;
constexpr std::uint16_t META_SETBKCOLOR = 0x0201;
constexpr std::uint16_t META_SETTEXTCOLOR = 0x0209;
constexpr std::uint16_t META_SETTEXTJUSTIFICATION = 0x020A;
constexpr std::uint16_t META_SETWINDOWORG = 0x020B;
constexpr std::uint16_t META_SETWINDOWEXT = 0x020C;
constexpr std::uint16_t META_SETVIEWPORTORG = 0x020D;
constexpr std::uint16_t META_SETVIEWPORTEXT = 0x020E;
constexpr std::uint16_t META_OFFSETWINDOWORG = 0x020F;
constexpr std::uint16_t META_OFFSETVIEWPORTORG = 0x0211;
constexpr std::uint16_t META_LINETO = 0x0213;
constexpr std::uint16_t META_MOVETO = 0x0214;
constexpr std::uint16_t META_OFFSETCLIPRGN = 0x0220;
constexpr std::uint16_t META_FILLREGION = 0x0228;
constexpr std::uint16_t META_SETMAPPERFLAGS = 0x0231;
constexpr std::uint16_t META_SELECTPALETTE = 0x0234;
constexpr std::uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr std::uint16_t META_CREATEFONTINDIRECT = 0x02FB;
constexpr std::uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr std::uint16_t META_POLYGON = 0x0324;
constexpr std::uint16_t META_POLYLINE = 0x0325;
constexpr std::uint16_t META_SCALEWINDOWEXT = 0x0410;
constexpr std::uint16_t META_SCALEVIEWPORTEXT = 0x0412;
constexpr std::uint16_t META_EXCLUDECLIPRECT = 0x0415;
constexpr std::uint16_t META_INTERSECTCLIPRECT = 0x0416;
constexpr std::uint16_t META_ELLIPSE = 0x0418;
constexpr std::uint16_t META_FLOODFILL = 0x0419;
constexpr std::uint16_t META_RECTANGLE = 0x041B;
constexpr std::uint16_t META_SETPIXEL = 0x041F;
constexpr std::uint16_t META_FRAMEREGION = 0x0429;
constexpr std::uint16_t META_ANIMATEPALETTE = 0x0436;
constexpr std::uint16_t META_TEXTOUT = 0x0521;
constexpr std::uint16_t META_POLYPOLYGON = 0x0538;
constexpr std::uint16_t META_EXTFLOODFILL = 0x0548;
constexpr std::uint16_t META_ROUNDRECT = 0x061C;
constexpr std::uint16_t META_PATBLT = 0x061D;
constexpr std::uint16_t META_ESCAPE = 0x0626;
constexpr std::uint16_t META_CREATEREGION = 0x06FF;
constexpr std::uint16_t META_ARC = 0x0817;
constexpr std::uint16_t META_PIE = 0x081A;
constexpr std::uint16_t META_CHORD = 0x0830;
constexpr std::uint16_t META_BITBLT = 0x0922;
constexpr std::uint16_t META_DIBBITBLT = 0x0940;
constexpr std::uint16_t META_EXTTEXTOUT = 0x0A32;
constexpr std::uint16_t META_STRETCHBLT = 0x0B23;
constexpr std::uint16_t META_DIBSTRETCHBLT = 0x0B41;
constexpr std::uint16_t META_SETDIBTODEV = 0x0D33;
constexpr std::uint16_t META_STRETCHDIB = 0x0F43;

// Every record starts with its size in words and its function; parameters follow.
constexpr std::size_t kRecordHeaderBytes = 6;
constexpr std::size_t kRecordSize = 0;      // 32 bits, in 16-bit words
constexpr std::size_t kRecordFunction = 4;  // 16 bits
constexpr std::size_t kEofBytes = 6;        // META_EOF: 3 words, no parameters

// The placeable header (Aldus), 22 bytes before the standard header when present.
namespace placeable {
constexpr std::uint32_t kKey = 0x9AC6CDD7;
constexpr std::size_t kKeyOffset = 0;
constexpr std::size_t kHandle = 4;     // 16 bits, 0 in a file
constexpr std::size_t kBounds = 6;     // left, top, right, bottom: 16-bit signed logical units
constexpr std::size_t kInch = 14;      // 16 bits: logical units per inch
constexpr std::size_t kReserved = 16;  // 32 bits, 0
constexpr std::size_t kChecksum = 20;  // 16 bits: XOR of the 10 words before it
constexpr std::size_t kBytes = 22;
constexpr std::size_t kChecksumWords = 10;
}  // namespace placeable

// The standard header, 9 words.
namespace header {
constexpr std::size_t kType = 0;         // 16 bits: 1 in memory, 2 on disk
constexpr std::size_t kHeaderWords = 2;  // 16 bits: always 9
constexpr std::size_t kVersion = 4;      // 16 bits: 0x0100 or 0x0300
constexpr std::size_t kSizeWords = 6;    // 32 bits: the whole metafile in words, placeable excluded
constexpr std::size_t kObjects = 10;     // 16 bits: object table size
constexpr std::size_t kMaxRecordWords = 12;  // 32 bits: the largest record, in words
constexpr std::size_t kMembers = 16;         // 16 bits: unused, 0
constexpr std::size_t kBytes = 18;
constexpr std::uint16_t kWords = 9;
constexpr std::uint16_t MEMORYMETAFILE = 1;
constexpr std::uint16_t DISKMETAFILE = 2;
constexpr std::uint16_t METAVERSION100 = 0x0100;
constexpr std::uint16_t METAVERSION300 = 0x0300;
}  // namespace header

// META_ESCAPE functions that matter to a reader.
constexpr std::uint16_t NEWFRAME = 0x0001;
constexpr std::uint16_t ABORTDOC = 0x0002;
constexpr std::uint16_t SETABORTPROC = 0x0009;
constexpr std::uint16_t MFCOMMENT = 0x000F;
constexpr std::uint16_t STARTDOC = 0x000A;
constexpr std::uint16_t ENDDOC = 0x000B;
constexpr std::uint16_t SETCOLORTABLE = 0x0004;
constexpr std::uint16_t META_ESCAPE_ENHANCED_METAFILE = 0x000F;  // MFCOMMENT carrying EMF data

// The 16-bit object structures, in bytes.
constexpr std::size_t kLogPen16Bytes = 10;        // style, width (x, y), colour
constexpr std::size_t kLogBrush16Bytes = 8;       // style, colour, hatch
constexpr std::size_t kLogFont16FixedBytes = 18;  // height … pitch and family, then the face name
constexpr std::size_t kFaceNameBytes = 32;

// Records of a placeable file are in logical units of the placeable frame; a plain file's
// coordinates are 16-bit signed, so every coordinate a writer puts here must fit in int16_t.
constexpr std::int32_t kMinCoordinate = -32768;
constexpr std::int32_t kMaxCoordinate = 32767;

}  // namespace blocklab::graphics::wmf
