// WMF to EMF, record by record. The EMF's reference device is 96 dots per inch (1920 × 1440
// pixels on 508 × 381 mm); its frame is the picture's size, and a fixed mapping, MM_ANISOTROPIC
// with the viewport on the picture's pixels, stands where a WMF player puts the window (or, with
// none set, the WMF's frame) onto the picture. WMF objects take their table's lowest free slot;
// slot i becomes EMF handle i + 1. Regions, which EMF has no objects for, are kept here and
// written into each record that uses one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <queue>

#include "graphics/emf.h"
#include "graphics/gdi/dib.h"
#include "graphics/gdi/record.h"
#include "graphics/gdi/region.h"
#include "graphics/gdi/units.h"
#include "graphics/metafile_convert.h"
#include "graphics/metafile_text.h"
#include "graphics/metafile_writer.h"
#include "graphics/wmf.h"

namespace blocklab::graphics {
namespace {

using namespace gdi;

// The handle count written into the header is slots + 1, so 0xFFFE slots give 0xFFFF, the largest
// 16-bit count.
constexpr std::size_t kMaxSlots = 0xFFFE;  // slot i is handle i + 1; the header counts 16 bits
// 1920 / 96 = 20 inches = 508 mm and 1440 / 96 = 15 inches = 381 mm, so the millimetre sizes agree
// with the pixels at 96 dpi.
constexpr std::int32_t kDeviceWidth = 1920, kDeviceHeight = 1440;  // pixels at 96 dpi
constexpr std::int32_t kDeviceWidthMm = 508, kDeviceHeightMm = 381;

using Rect = std::array<std::int32_t, 4>;  // left, top, right, bottom

// One entry of the WMF object table. Gdi and Font slots have an EMF object under handle slot + 1.
// A Font slot also keeps its character set for decoding text. A Region slot has no EMF object,
// only the rectangles kept here.
struct Slot {
  enum class Kind { Free, Gdi, Font, Region } kind = Kind::Free;
  std::uint8_t charset = 0;  // fonts
  std::vector<Rect> rects;   // regions, logical units
  Rect box{0, 0, 0, 0};      // regions: the box around them
};

// The WMF window in logical units, followed record by record. It is saved and restored with the
// charset by SAVEDC and RESTOREDC.
struct Window {
  double org_x = 0, org_y = 0, ext_x = 0, ext_y = 0;  // ext 0: not set
};

// The parameters of one WMF record; reading past them throws, and the record is passed over.
using Params = gdi::StrictWmfParams;

// run() walks the WMF records and hands each to record(), which offers it to the group handlers in
// turn. Every EMF record is written between begin() and end(), which keep start_, open_ and
// records_ that run() relies on after a failure.
class WmfToEmf {
 public:
  // The output may reach 16 times the input plus 1 MiB. The region budget allows 4 bytes of
  // written rectangles per input byte; each rectangle costs 16.
  WmfToEmf(const Metafile& m)
      : in_(m.bytes()),
        out_(output_budget(m.bytes().size(), kMaxGrowth, kSlackBytes)),
        region_budget_(4 * m.bytes().size()),
        width_(m.width()),
        height_(m.height()),
        frame_(m.frame()) {}

  std::vector<std::uint8_t> run() {
    // A file that starts with the placeable key has its standard header 22 bytes further on.
    std::size_t at =
        in_.size() >= 4 && le32(in_, 0) == wmf::placeable::kKey ? wmf::placeable::kBytes : 0;
    // The table starts at the header's object count, capped at kMaxSlots; new_slot grows it when
    // the file uses more.
    slots_.resize(std::min<std::size_t>(le16(in_, at + wmf::header::kObjects), kMaxSlots));
    header();
    at += wmf::header::kBytes;
    // The loop stops at a record of fewer than 3 words, one that runs past the file, or META_EOF.
    // The word count is 64-bit, so doubling it cannot wrap.
    while (at + wmf::kRecordHeaderBytes <= in_.size()) {
      const std::uint64_t words = le32(in_, at);
      const std::uint16_t function = le16(in_, at + wmf::kRecordFunction);
      if (words < 3 || words * 2 > in_.size() - at || function == wmf::META_EOF) break;
      const std::size_t size = static_cast<std::size_t>(words * 2);
      try {
        record(function, Params(in_.subspan(at, size)));
      } catch (const GraphicsError&) {
        // A full writer means the size bound was hit, and the whole conversion fails rather than
        // skipping one record.
        if (out_.full()) throw;
        // A record shorter than its contents say is passed over, as a player does; an EMF
        // record begun for it goes too, since its size was never written.
        if (open_) out_.truncate(start_);
        open_ = false;
      }
      at += size;
    }
    begin(emf::EMR_EOF);
    // No palette entries. The last field repeats the record's size, as an EMF player reading
    // backwards expects.
    out_.u32(0), out_.u32(emf::kEofBytes - 4), out_.u32(emf::kEofBytes);
    end();
    // The header's byte count, record count and handle count are only known now. The count
    // includes the header and EOF records. The handle count is one more than the slots because
    // handle 0 is never given out.
    out_.set_u32(emf::header::kBytes, static_cast<std::uint32_t>(out_.size()));
    out_.set_u32(emf::header::kRecords, records_);
    out_.set_u16(emf::header::kHandles, static_cast<std::uint32_t>(slots_.size() + 1));
    return std::move(out_.bytes());
  }

 private:
  // ---- EMF records ----

  void begin(std::uint32_t type) {
    // The size field is written as 0 here and set by end(); open_ tells run() there is a
    // half-written record to cut off.
    start_ = out_.size();
    open_ = true;
    out_.u32(type);
    out_.u32(0);
  }
  void end() {
    // Records are padded to 4 bytes before their size is written, so the size always counts the
    // padding.
    out_.pad_to(4);
    out_.set_u32(start_ + emf::kRecordSize, static_cast<std::uint32_t>(out_.size() - start_));
    open_ = false;
    ++records_;
  }
  // Writes a record of 32-bit values, e.g. {width_, height_} gives a 16-byte EMR_SETVIEWPORTEXTEX.
  void simple(std::uint32_t type, std::initializer_list<std::int32_t> values) {
    begin(type);
    for (const std::int32_t v : values) out_.i32(v);
    end();
  }
  // Every drawing record gets the whole picture as its bounds, inclusive; a 100 × 50 picture gives
  // 0, 0, 99, 49.
  void bounds() { out_.i32(0), out_.i32(0), out_.i32(width_ - 1), out_.i32(height_ - 1); }

  void header() {
    // The frame is in hundredths of a millimetre: 192 pixels at 96 dpi give 192 × 2540 / 96 =
    // 5080.
    const std::int32_t frame_w =
        static_cast<std::int32_t>(gdi::mul_div(width_, gdi::kHundredthMmPerInch, gdi::kScreenDpi));
    const std::int32_t frame_h =
        static_cast<std::int32_t>(gdi::mul_div(height_, gdi::kHundredthMmPerInch, gdi::kScreenDpi));
    begin(emf::EMR_HEADER);
    bounds();
    out_.i32(0), out_.i32(0), out_.i32(frame_w), out_.i32(frame_h);
    out_.u32(emf::ENHMETA_SIGNATURE), out_.u32(emf::ENHMETA_VERSION);
    out_.u32(0), out_.u32(0);               // bytes and records, set at the end
    out_.u16(0), out_.u16(0);               // handles, set at the end; reserved
    out_.u32(0), out_.u32(0), out_.u32(0);  // no description, no palette
    out_.i32(kDeviceWidth), out_.i32(kDeviceHeight), out_.i32(kDeviceWidthMm),
        out_.i32(kDeviceHeightMm);
    out_.u32(0), out_.u32(0), out_.u32(0);  // no pixel format, no OpenGL
    // The device size again, in micrometres.
    out_.i32(kDeviceWidthMm * 1000), out_.i32(kDeviceHeightMm * 1000);
    end();
    // The viewport covers the picture's pixels and the window follows the WMF's, so the WMF's
    // logical coordinates are written unchanged.
    simple(emf::EMR_SETMAPMODE, {MM_ANISOTROPIC});
    simple(emf::EMR_SETVIEWPORTORGEX, {0, 0});
    simple(emf::EMR_SETVIEWPORTEXTEX, {width_, height_});
    write_window();
  }

  // The window a WMF player uses: the file's once it has set an extent, else the frame.
  Window effective() const {
    // Both extents must be set. Until then the frame's origin and size are used, and a window
    // origin set alone has no effect.
    if (window_.ext_x != 0 && window_.ext_y != 0) return window_;
    // A frame of zero width or height counts as 1, so clip() never divides by zero; a frame of 0,
    // 0, 0, 100 gives extents 1 × 100.
    const double w = frame_.right - frame_.left, h = frame_.bottom - frame_.top;
    return {static_cast<double>(frame_.left), static_cast<double>(frame_.top), w == 0 ? 1 : w,
            h == 0 ? 1 : h};
  }
  void write_window() {
    const Window w = effective();
    // Each change to the window writes both origin and extent, which effective() may have taken
    // from the frame.
    simple(emf::EMR_SETWINDOWORGEX, {clamp32(w.org_x), clamp32(w.org_y)});
    simple(emf::EMR_SETWINDOWEXTEX, {clamp32(w.ext_x), clamp32(w.ext_y)});
  }
  static std::int32_t clamp32(double v) {
    // Rounds to nearest and clamps to ±(2^31 − 1), so a huge or scaled window cannot overflow the
    // 32-bit field.
    return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483647.0, 2147483647.0));
  }

  // ---- the records, by group ----

  void record(std::uint16_t function, const Params& p) {
    // The first handler that claims the function writes it. A function no handler claims produces
    // no output.
    if (state(function, p) || objects(function, p) || shapes(function, p) || regions(function, p) ||
        text(function, p) || bitmaps(function, p))
      return;
    // Dropped: escapes, viewport records and SETMAPMODE (the picture's mapping owns the
    // viewport, as a WMF player's does), SETRELABS, SETTEXTCHAREXTRA, SETTEXTJUSTIFICATION,
    // palette animation and entries.
  }

  bool state(std::uint16_t function, const Params& p) {
    switch (function) {
      case wmf::META_SETBKCOLOR:
        simple(emf::EMR_SETBKCOLOR, {static_cast<std::int32_t>(p.u32(0))});
        return true;
      case wmf::META_SETTEXTCOLOR:
        simple(emf::EMR_SETTEXTCOLOR, {static_cast<std::int32_t>(p.u32(0))});
        return true;
      case wmf::META_SETBKMODE:
        simple(emf::EMR_SETBKMODE, {p.u(0)});
        return true;
      case wmf::META_SETPOLYFILLMODE:
        simple(emf::EMR_SETPOLYFILLMODE, {p.u(0)});
        return true;
      case wmf::META_SETROP2:
        simple(emf::EMR_SETROP2, {p.u(0)});
        return true;
      case wmf::META_SETSTRETCHBLTMODE:
        simple(emf::EMR_SETSTRETCHBLTMODE, {p.u(0)});
        return true;
      case wmf::META_SETTEXTALIGN:
        simple(emf::EMR_SETTEXTALIGN, {p.u(0)});
        return true;
      case wmf::META_SETMAPPERFLAGS:
        simple(emf::EMR_SETMAPPERFLAGS, {static_cast<std::int32_t>(p.u32(0))});
        return true;
      case wmf::META_SETLAYOUT:
        simple(emf::EMR_SETLAYOUT, {p.u(0)});
        return true;
      case wmf::META_SETWINDOWORG:
        // WMF parameters are in reverse order: word 1 is x and word 0 is y.
        window_.org_x = p.s(1), window_.org_y = p.s(0);
        write_window();
        return true;
      case wmf::META_SETWINDOWEXT:
        window_.ext_x = p.s(1), window_.ext_y = p.s(0);
        write_window();
        return true;
      case wmf::META_OFFSETWINDOWORG:
        window_.org_x += p.s(1), window_.org_y += p.s(0);
        write_window();
        return true;
      case wmf::META_SCALEWINDOWEXT:
        // Parameters are y denominator, y numerator, x denominator, x numerator. A zero
        // denominator drops the record. For example, extent 1000 with x numerator 1 and
        // denominator 2 becomes 500.
        if (p.s(0) != 0 && p.s(2) != 0) {
          window_.ext_x = window_.ext_x * p.s(3) / p.s(2);
          window_.ext_y = window_.ext_y * p.s(1) / p.s(0);
          write_window();
        }
        return true;
      case wmf::META_SAVEDC:
        // Past kMaxSavedStates, SAVEDC writes nothing, so the EMF's saved states stay in step with
        // saved_.
        if (saved_.size() < gdi::kMaxSavedStates) {
          saved_.push_back({window_, charset_});
          simple(emf::EMR_SAVEDC, {});
        }
        return true;
      case wmf::META_RESTOREDC:
        restore(p.s(0));
        return true;
      case wmf::META_INTERSECTCLIPRECT:
        // The clip rectangle is read in reverse order: left, top, right, bottom are words 3, 2, 1,
        // 0.
        simple(emf::EMR_INTERSECTCLIPRECT, {p.s(3), p.s(2), p.s(1), p.s(0)});
        return true;
      case wmf::META_EXCLUDECLIPRECT:
        simple(emf::EMR_EXCLUDECLIPRECT, {p.s(3), p.s(2), p.s(1), p.s(0)});
        return true;
      case wmf::META_OFFSETCLIPRGN:
        simple(emf::EMR_OFFSETCLIPRGN, {p.s(1), p.s(0)});
        return true;
      default:
        return false;
    }
  }

  void restore(std::int32_t n) {
    // Negative: back from the current state; positive: the n-th saved state.
    const std::int64_t depth = static_cast<std::int64_t>(saved_.size());
    // With 3 states saved, n = 2 gives back = 3 − 2 + 1 = 2 and n = −1 gives 1. For n = 0, back is
    // depth + 1, and the record is ignored like any other out of range.
    const std::int64_t back = n < 0 ? -static_cast<std::int64_t>(n) : depth - n + 1;
    if (back < 1 || back > depth) return;
    for (std::int64_t i = 0; i < back; ++i) {
      window_ = saved_.back().first;
      charset_ = saved_.back().second;
      saved_.pop_back();
    }
    // The EMF restore is always written relative, so it pops exactly the states popped here.
    simple(emf::EMR_RESTOREDC, {static_cast<std::int32_t>(-back)});
  }

  // ---- objects ----

  // The lowest free slot, as WMF fills its table; the file's own object count may be too small.
  // Slots from unused_ on have never been taken; those freed below it wait in a min-heap, so the
  // lowest free slot is the heap's top when there is one (O(log n) a slot, however full the
  // table).
  std::size_t new_slot(Slot::Kind kind) {
    std::size_t i = unused_;
    if (!freed_.empty()) {
      i = freed_.top();
      freed_.pop();
    } else {
      ++unused_;
    }
    // Only a slot taken from unused_ can lie past the table's end; the table then grows by one
    // until it reaches kMaxSlots.
    if (i >= slots_.size()) {
      if (slots_.size() >= kMaxSlots) fail(text::kMetafileInvalid, "too many objects");
      slots_.emplace_back();
    }
    // The slot is reset, so a reused slot keeps nothing of its last object.
    slots_[i] = Slot{};
    slots_[i].kind = kind;
    return i;
  }
  static std::int32_t handle(std::size_t slot) { return static_cast<std::int32_t>(slot + 1); }

  bool objects(std::uint16_t function, const Params& p) {
    switch (function) {
      case wmf::META_CREATEPENINDIRECT: {
        // The WMF pen is style, width x, width y and colour in words 3 and 4. The EMF pen is
        // written with width y 0.
        const std::uint32_t colour = p.u32(3);
        simple(emf::EMR_CREATEPEN, {handle(new_slot(Slot::Kind::Gdi)), p.u(0), p.s(1), 0,
                                    static_cast<std::int32_t>(colour)});
        return true;
      }
      case wmf::META_CREATEBRUSHINDIRECT: {
        std::int32_t style = p.u(0);
        // Any brush style other than solid, null or hatched is written as solid with the record's
        // colour. The hatch is word 3.
        if (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED) style = BS_SOLID;
        simple(emf::EMR_CREATEBRUSHINDIRECT, {handle(new_slot(Slot::Kind::Gdi)), style,
                                              static_cast<std::int32_t>(p.u32(1)), p.u(3)});
        return true;
      }
      case wmf::META_DIBCREATEPATTERNBRUSH:
      case wmf::META_CREATEPATTERNBRUSH: {
        const std::size_t slot = new_slot(Slot::Kind::Gdi);
        std::vector<std::uint8_t> converted;
        Bytes d;
        std::uint32_t usage = DIB_RGB_COLORS;
        // The DIB form carries its colour usage in word 1 and the bitmap from word 2. The other
        // form carries a 16-bit bitmap that is first made into a DIB.
        if (function == wmf::META_DIBCREATEPATTERNBRUSH) {
          usage = p.u(1) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
          d = p.from(2);
        } else {
          converted = gdi::bitmap16_dib(p.from(0), gdi::bitmap16::kPatternBits);
          d = converted;
        }
        pattern_brush(slot, d, usage);
        return true;
      }
      case wmf::META_CREATEFONTINDIRECT:
        font(p);
        return true;
      case wmf::META_CREATEPALETTE: {
        const std::size_t slot = new_slot(Slot::Kind::Gdi);
        // The count in word 1 is cut to the entries the record holds, two words each from word 2;
        // 10 words hold at most 4 entries.
        const std::size_t n = std::min<std::size_t>(p.u(1), (p.words() - 2) / 2);
        begin(emf::EMR_CREATEPALETTE);
        out_.i32(handle(slot)), out_.u16(0x0300), out_.u16(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) out_.u32(p.u32(2 + 2 * i));
        end();
        return true;
      }
      case wmf::META_CREATEREGION: {
        Slot& s = slots_[new_slot(Slot::Kind::Region)];
        // The region is kept here only; no EMF record is written until a record uses it.
        s.rects = gdi::wmf_region_rects(p.bytes(), SIZE_MAX);
        s.box = gdi::box_around(s.rects);
      }
        return true;
      case wmf::META_SELECTOBJECT:
      case wmf::META_SELECTPALETTE: {
        const std::size_t i = static_cast<std::size_t>(p.u(0));
        // An index past the table, or a free slot, makes the record a no-op.
        if (i >= slots_.size() || slots_[i].kind == Slot::Kind::Free) return true;
        // Selecting a region sets the clip, as in WMF.
        if (slots_[i].kind == Slot::Kind::Region) {
          clip(slots_[i]);
          return true;
        }
        // The selected font's character set decodes the text records that follow.
        if (slots_[i].kind == Slot::Kind::Font) charset_ = slots_[i].charset;
        simple(function == wmf::META_SELECTOBJECT ? emf::EMR_SELECTOBJECT : emf::EMR_SELECTPALETTE,
               {handle(i)});
        return true;
      }
      case wmf::META_REALIZEPALETTE:
        simple(emf::EMR_REALIZEPALETTE, {});
        return true;
      case wmf::META_DELETEOBJECT: {
        const std::size_t i = static_cast<std::size_t>(p.u(0));
        if (i >= slots_.size() || slots_[i].kind == Slot::Kind::Free) return true;
        // Regions are dropped without any EMF record, since none was written for them. Every other
        // kind deletes its EMF handle.
        if (slots_[i].kind != Slot::Kind::Region) simple(emf::EMR_DELETEOBJECT, {handle(i)});
        slots_[i] = Slot{};
        // A slot enters freed_ only on its way to Free, and a Free slot is never deleted again, so
        // the heap holds no duplicates.
        freed_.push(i);
        return true;
      }
      default:
        return false;
    }
  }

  // A bitmap split_dib rejects becomes a gray solid brush under the same handle. Later selects of
  // that handle still find an object.
  void pattern_brush(std::size_t slot, Bytes d, std::uint32_t usage) {
    const auto dib = gdi::split_dib(d, usage);
    if (!dib) {
      // Not a bitmap we can carry: a gray brush keeps the slot and the fill.
      simple(emf::EMR_CREATEBRUSHINDIRECT, {handle(slot), BS_SOLID, 0x808080, 0});
      return;
    }
    begin(emf::EMR_CREATEDIBPATTERNBRUSHPT);
    const std::uint32_t info = static_cast<std::uint32_t>(dib->info.size());
    // The bitmap info starts right after the 32-byte fixed part (type, size and six fields), and
    // the bits follow it.
    out_.i32(handle(slot)), out_.u32(usage), out_.u32(32), out_.u32(info), out_.u32(32 + info),
        out_.u32(static_cast<std::uint32_t>(dib->bits.size()));
    out_.append(dib->info);
    out_.append(dib->bits);
    end();
  }

  void font(const Params& p) {
    const std::size_t slot = new_slot(Slot::Kind::Font);
    // Word 6 packs strikeout in its low byte and the charset in its high byte.
    const std::uint8_t charset = static_cast<std::uint8_t>(p.u(6) >> 8);
    slots_[slot].charset = charset;
    begin(emf::EMR_EXTCREATEFONTINDIRECTW);
    out_.i32(handle(slot));
    // Height, width, escapement, orientation and weight widen to 32 bits. Words 5 to 8 each hold
    // two of the byte fields, and writing them as little-endian words keeps those bytes in
    // LOGFONTW's order.
    for (std::size_t i = 0; i < 5; ++i) out_.i32(p.s(i));
    for (std::size_t i = 5; i < 9; ++i) out_.u16(p.u(i));
    const Bytes raw = p.from(9);
    std::size_t n = 0;
    while (n < raw.size() && n < wmf::kFaceNameBytes && raw[n] != 0) ++n;
    // A symbol font's name is decoded with charset 0, through the code page, and not widened byte
    // by byte.
    std::u16string face = decode_text(raw.first(n), charset == SYMBOL_CHARSET ? 0 : charset);
    // Cut or padded with NULs to LF_FACESIZE − 1 units. With the terminator that follows, the
    // field is always LF_FACESIZE units long.
    face.resize(LF_FACESIZE - 1);
    for (const char16_t c : face) out_.u16(c);
    out_.u16(0);
    end();
  }

  // ---- regions: scans of (left, right) pairs between a top and a bottom ----

  // A region's rectangles while the budget lasts, then its box alone: so that neither the output
  // nor the work grows with (uses × rectangles).
  std::vector<Rect> affordable(const Slot& region) {
    if (region.rects.empty()) return {};
    // Once the budget cannot cover a region, it is written as its one box. A 1000-byte input
    // allows 4000 bytes: 250 rectangles across all uses.
    if (region.rects.size() * 16 > region_budget_) return {region.box};
    region_budget_ -= region.rects.size() * 16;
    return region.rects;
  }

  // RGNDATA of the rectangles.
  void region_data(const std::vector<Rect>& rects) {
    const Rect box = gdi::box_around(rects);
    // RGNDATAHEADER: a 32-byte header of rectangle type 1, the count, the rectangles' bytes and
    // their box, followed by the rectangles.
    out_.u32(32), out_.u32(1), out_.u32(static_cast<std::uint32_t>(rects.size())),
        out_.u32(static_cast<std::uint32_t>(rects.size() * 16));
    for (const std::int32_t v : box) out_.i32(v);
    for (const Rect& r : rects)
      for (const std::int32_t v : r) out_.i32(v);
  }

  // Clip regions are in device units: the picture's pixels under the current window.
  void clip(const Slot& region) {
    const std::vector<Rect> rects = affordable(region);
    const Window w = effective();
    std::vector<Rect> device;
    // Logical units map to pixels through the window. With origin 0, extent 1000 and width 100, x
    // = 500 becomes 50.
    auto x = [&](double v) { return clamp32((v - w.org_x) * width_ / w.ext_x); };
    auto y = [&](double v) { return clamp32((v - w.org_y) * height_ / w.ext_y); };
    for (const Rect& r : rects) {
      const std::int32_t l = x(r[0]), t = y(r[1]), rt = x(r[2]), b = y(r[3]);
      // Each rectangle is re-ordered, since a negative extent flips it.
      device.push_back({std::min(l, rt), std::min(t, b), std::max(l, rt), std::max(t, b)});
    }
    begin(emf::EMR_EXTSELECTCLIPRGN);
    const std::size_t size_at = out_.size();
    out_.u32(0), out_.u32(RGN_COPY);
    region_data(device);
    // The data size excludes itself and the mode word that follows it, hence the 8.
    out_.set_u32(size_at, static_cast<std::uint32_t>(out_.size() - size_at - 8));
    end();
  }

  bool regions(std::uint16_t function, const Params& p) {
    if (function != wmf::META_FILLREGION && function != wmf::META_FRAMEREGION &&
        function != wmf::META_PAINTREGION && function != wmf::META_INVERTREGION &&
        function != wmf::META_SELECTCLIPREGION)
      return false;
    const std::size_t i = static_cast<std::size_t>(p.u(0));
    // A record naming anything but a region slot is passed over.
    if (i >= slots_.size() || slots_[i].kind != Slot::Kind::Region) return true;
    if (function == wmf::META_SELECTCLIPREGION) {
      clip(slots_[i]);
      return true;
    }
    const std::uint32_t type = function == wmf::META_FILLREGION    ? emf::EMR_FILLRGN
                               : function == wmf::META_FRAMEREGION ? emf::EMR_FRAMERGN
                               : function == wmf::META_PAINTREGION ? emf::EMR_PAINTRGN
                                                                   : emf::EMR_INVERTRGN;
    begin(type);
    // Filled and painted regions stay in logical units, unlike the clip.
    bounds();
    const std::size_t size_at = out_.size();
    out_.u32(0);
    if (type == emf::EMR_FILLRGN || type == emf::EMR_FRAMERGN) {
      const std::size_t brush = static_cast<std::size_t>(p.u(1));
      out_.i32(handle(brush));
      // WMF gives the frame's height in word 2 and width in word 3; EMF wants width first.
      if (type == emf::EMR_FRAMERGN) out_.i32(p.s(3)), out_.i32(p.s(2));
    }
    const std::size_t data_at = out_.size();
    region_data(affordable(slots_[i]));
    // The size counts the region data alone.
    out_.set_u32(size_at, static_cast<std::uint32_t>(out_.size() - data_at));
    end();
    return true;
  }

  // ---- shapes ----

  bool shapes(std::uint16_t function, const Params& p) {
    switch (function) {
      case wmf::META_MOVETO:
        simple(emf::EMR_MOVETOEX, {p.s(1), p.s(0)});
        return true;
      case wmf::META_LINETO:
        simple(emf::EMR_LINETO, {p.s(1), p.s(0)});
        return true;
      case wmf::META_RECTANGLE:
      case wmf::META_ELLIPSE:
        simple(function == wmf::META_RECTANGLE ? emf::EMR_RECTANGLE : emf::EMR_ELLIPSE,
               {p.s(3), p.s(2), p.s(1), p.s(0)});
        return true;
      case wmf::META_ROUNDRECT:
        simple(emf::EMR_ROUNDRECT, {p.s(5), p.s(4), p.s(3), p.s(2), p.s(1), p.s(0)});
        return true;
      case wmf::META_ARC:
      case wmf::META_PIE:
      case wmf::META_CHORD:
        simple(function == wmf::META_ARC   ? emf::EMR_ARC
               : function == wmf::META_PIE ? emf::EMR_PIE
                                           : emf::EMR_CHORD,
               {p.s(7), p.s(6), p.s(5), p.s(4), p.s(3), p.s(2), p.s(1), p.s(0)});
        return true;
      case wmf::META_SETPIXEL:
        // The colour is in words 0 and 1, y in word 2 and x in word 3.
        simple(emf::EMR_SETPIXELV, {p.s(3), p.s(2), static_cast<std::int32_t>(p.u32(0))});
        return true;
      case wmf::META_FLOODFILL:
        simple(emf::EMR_EXTFLOODFILL,
               {p.s(3), p.s(2), static_cast<std::int32_t>(p.u32(0)), FLOODFILLBORDER});
        return true;
      case wmf::META_EXTFLOODFILL:
        simple(emf::EMR_EXTFLOODFILL,
               {p.s(4), p.s(3), static_cast<std::int32_t>(p.u32(1)), p.u(0) & 1});
        return true;
      case wmf::META_POLYGON:
      case wmf::META_POLYLINE: {
        // The point count is cut to the points the record holds, two words each after the count.
        const std::size_t n = std::min<std::size_t>(p.u(0), (p.words() - 1) / 2);
        begin(function == wmf::META_POLYGON ? emf::EMR_POLYGON16 : emf::EMR_POLYLINE16);
        bounds();
        out_.u32(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < 2 * n; ++i) out_.i16(p.s(1 + i));
        end();
        return true;
      }
      case wmf::META_POLYPOLYGON:
        poly_polygon(p);
        return true;
      default:
        return false;
    }
  }

  void poly_polygon(const Params& p) {
    const std::size_t polys = p.u(0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < polys; ++i) total += p.u(1 + i);
    // The check comes before begin(), so a record whose counts outrun it fails with nothing
    // written.
    if (1 + polys + 2 * total > p.words()) fail(text::kMetafileInvalid, "points past the record");
    begin(emf::EMR_POLYPOLYGON16);
    bounds();
    out_.u32(static_cast<std::uint32_t>(polys)), out_.u32(static_cast<std::uint32_t>(total));
    for (std::size_t i = 0; i < polys; ++i) out_.u32(p.u(1 + i));
    for (std::size_t i = 0; i < 2 * total; ++i) out_.i16(p.s(1 + polys + i));
    end();
  }

  // ---- text: the bytes decoded with the selected font's character set ----

  bool text(std::uint16_t function, const Params& p) {
    if (function == wmf::META_TEXTOUT) {
      const std::size_t n = p.u(0);
      const Bytes s = p.from(1);
      // The string fills (n + 1) / 2 words; y and x follow it. For n = 5, the string takes words 1
      // to 3, y is word 4 and x is word 5.
      const std::size_t after = 1 + (n + 1) / 2;
      if (n > s.size()) fail(text::kMetafileInvalid, "text past the record");
      text_out(p.s(after + 1), p.s(after), s.first(n), 0, {0, 0, 0, 0}, {});
      return true;
    }
    if (function != wmf::META_EXTTEXTOUT) return false;
    const std::size_t n = p.u(2);
    const std::uint32_t options = static_cast<std::uint32_t>(p.u(3));
    std::size_t at = 4;
    Rect box{0, 0, 0, 0};
    // The rectangle is present only with ETO_OPAQUE or ETO_CLIPPED. It moves the string from word
    // 4 to word 8.
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
      box = {p.s(4), p.s(5), p.s(6), p.s(7)};
      at = 8;
    }
    const Bytes s = p.from(at);
    if (n > s.size()) fail(text::kMetafileInvalid, "text past the record");
    std::vector<std::int32_t> dx;
    const std::size_t spacing = at + (n + 1) / 2;
    // The spacing is used only when the record holds all n values.
    if (p.words() >= spacing + n)
      for (std::size_t i = 0; i < n; ++i) dx.push_back(p.s(spacing + i));
    text_out(p.s(1), p.s(0), s.first(n), options & (ETO_OPAQUE | ETO_CLIPPED), box, dx);
    return true;
  }

  void text_out(std::int32_t x, std::int32_t y, Bytes bytes, std::uint32_t options, const Rect& box,
                const std::vector<std::int32_t>& dx) {
    const std::u16string s = decode_text(bytes, charset_);
    // Spacing goes with characters: a code page of two-byte characters has fewer of them.
    const bool spaced = !dx.empty() && s.size() == bytes.size();
    const std::uint32_t chars = static_cast<std::uint32_t>(s.size());
    // The string follows the 76-byte fixed part: type, size, bounds, graphics mode, two scales and
    // the EMRTEXT fields up to offDx.
    const std::uint32_t off_string = 76;
    // The string is padded to 4 bytes; 5 characters take 10 bytes, rounded to 12, so the spacing
    // starts at 88.
    const std::uint32_t off_dx = spaced ? off_string + (chars * 2 + 3) / 4 * 4 : 0;
    begin(emf::EMR_EXTTEXTOUTW);
    bounds();
    // Both scale fields are written as 0.
    out_.u32(emf::GM_COMPATIBLE), out_.u32(0), out_.u32(0);
    out_.i32(x), out_.i32(y), out_.u32(chars), out_.u32(off_string), out_.u32(options);
    for (const std::int32_t v : box) out_.i32(v);
    out_.u32(off_dx);
    for (const char16_t c : s) out_.u16(c);
    out_.pad_to(4);
    if (spaced)
      for (const std::int32_t v : dx) out_.i32(v);
    end();
  }

  // ---- bitmaps ----

  bool bitmaps(std::uint16_t function, const Params& p) {
    switch (function) {
      case wmf::META_STRETCHDIB:
        // The destination is x, y, width, height from words 10 to 7, and the source from words 6
        // to 3. The bitmap starts at word 11.
        stretch_dib(p.u32(0), p.u(2), {p.s(10), p.s(9), p.s(8), p.s(7)},
                    {p.s(6), p.s(5), p.s(4), p.s(3)}, p.from(11));
        return true;
      case wmf::META_SETDIBTODEV:
        // The source takes the destination's width and height, so the bitmap is copied unscaled
        // with SRCCOPY.
        stretch_dib(SRCCOPY, p.u(0), {p.s(8), p.s(7), p.s(6), p.s(5)},
                    {p.s(4), p.s(3), p.s(6), p.s(5)}, p.from(9));
        return true;
      case wmf::META_DIBSTRETCHBLT:
      case wmf::META_STRETCHBLT:
        // A record of at most 11 words carries no bitmap. Only its destination is kept, written as
        // a plain EMR_BITBLT.
        if (p.words() <= 11) {
          pattern_blt(p.u32(0), {p.s(10), p.s(9), p.s(8), p.s(7)});
        } else {
          std::vector<std::uint8_t> converted;
          // A 16-bit bitmap is made into a DIB first. The DIB form passes its bytes from word 10
          // as they are.
          if (function == wmf::META_STRETCHBLT) converted = gdi::bitmap16_dib(p.from(10));
          blt(p.u32(0), {p.s(9), p.s(8), p.s(7), p.s(6)}, {p.s(5), p.s(4), p.s(3), p.s(2)},
              function == wmf::META_STRETCHBLT ? Bytes(converted) : p.from(10));
        }
        return true;
      case wmf::META_DIBBITBLT:
      case wmf::META_BITBLT:
        if (p.words() <= 9) {
          pattern_blt(p.u32(0), {p.s(8), p.s(7), p.s(6), p.s(5)});
        } else {
          std::vector<std::uint8_t> converted;
          if (function == wmf::META_BITBLT) converted = gdi::bitmap16_dib(p.from(8));
          // A BITBLT copies without scaling: the source takes the destination's width and height,
          // words 5 and 4.
          blt(p.u32(0), {p.s(7), p.s(6), p.s(5), p.s(4)}, {p.s(3), p.s(2), p.s(5), p.s(4)},
              function == wmf::META_BITBLT ? Bytes(converted) : p.from(8));
        }
        return true;
      case wmf::META_PATBLT:
        pattern_blt(p.u32(0), {p.s(5), p.s(4), p.s(3), p.s(2)});
        return true;
      default:
        return false;
    }
  }

  // dst and src are x, y, width, height.
  void stretch_dib(std::uint32_t rop, std::uint32_t usage, const Rect& dst, const Rect& src,
                   Bytes d) {
    usage = usage == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
    const auto dib = gdi::split_dib(d, usage);
    // A bitmap split_dib rejects drops the record.
    if (!dib) return;
    const std::uint32_t info = static_cast<std::uint32_t>(dib->info.size());
    begin(emf::EMR_STRETCHDIBITS);
    bounds();
    out_.i32(dst[0]), out_.i32(dst[1]);
    for (const std::int32_t v : src) out_.i32(v);
    // The bitmap info follows the 80-byte fixed part, and the bits follow the info.
    out_.u32(80), out_.u32(info), out_.u32(80 + info),
        out_.u32(static_cast<std::uint32_t>(dib->bits.size()));
    out_.u32(usage), out_.u32(rop), out_.i32(dst[2]), out_.i32(dst[3]);
    out_.append(dib->info);
    out_.append(dib->bits);
    end();
  }

  // EMR_STRETCHBLT with a source bitmap, or EMR_BITBLT without one.
  void blt(std::uint32_t rop, const Rect& dst, const Rect& src, Bytes d) {
    const auto dib = gdi::split_dib(d, DIB_RGB_COLORS);
    if (!dib) return;
    begin(emf::EMR_STRETCHBLT);
    blt_fields(rop, dst, src[0], src[1]);
    const std::uint32_t info = static_cast<std::uint32_t>(dib->info.size());
    // The bitmap info follows the 108-byte fixed part, which ends with the source size written
    // next.
    out_.u32(108), out_.u32(info), out_.u32(108 + info),
        out_.u32(static_cast<std::uint32_t>(dib->bits.size()));
    out_.i32(src[2]), out_.i32(src[3]);
    out_.append(dib->info);
    out_.append(dib->bits);
    end();
  }

  void pattern_blt(std::uint32_t rop, const Rect& dst) {
    begin(emf::EMR_BITBLT);
    blt_fields(rop, dst, 0, 0);
    // Zero offsets and sizes mean no source bitmap, so the raster operation works on the
    // destination and brush alone.
    out_.u32(0), out_.u32(0), out_.u32(0), out_.u32(0);
    end();
  }

  void blt_fields(std::uint32_t rop, const Rect& dst, std::int32_t xs, std::int32_t ys) {
    bounds();
    for (const std::int32_t v : dst) out_.i32(v);
    out_.u32(rop), out_.i32(xs), out_.i32(ys);
    // The source transform is the identity, written as the bits of six floats.
    for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
      std::uint32_t u;
      std::memcpy(&u, &v, sizeof u);
      out_.u32(u);
    }
    out_.u32(0), out_.u32(DIB_RGB_COLORS);  // background colour, colour usage
  }

  Bytes in_;
  ByteWriter out_;
  std::size_t region_budget_;  // bytes of region rectangles that may still be written
  std::int32_t width_, height_;
  Metafile::Frame frame_;
  std::vector<Slot> slots_;
  std::size_t unused_ = 0;  // the first slot never taken
  // A min-heap of freed slots below unused_, so top() is the lowest free slot.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> freed_;
  Window window_;
  // Starts as ANSI, until a font is selected.
  std::uint8_t charset_ = ANSI_CHARSET;
  // One window and charset for each SAVEDC written, popped by restore().
  std::vector<std::pair<Window, std::uint8_t>> saved_;
  std::size_t start_ = 0;  // of the record begun last
  bool open_ = false;      // begun and not yet ended
  // Every ended record, the header and EMR_EOF included.
  std::uint32_t records_ = 0;
};

}  // namespace

std::vector<std::uint8_t> wmf_to_emf(const Metafile& wmf) { return WmfToEmf(wmf).run(); }

std::vector<std::uint8_t> convert_metafile(const Metafile& m, Metafile::Format to) {
  // A metafile already in the wanted format is returned as its own bytes, with no conversion and
  // no budget check.
  if (m.format() == to) return m.bytes();
  return to == Metafile::Format::Emf ? wmf_to_emf(m) : emf_to_wmf(m);
}

}  // namespace blocklab::graphics
