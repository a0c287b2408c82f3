// One GDI device context drawn onto a QPainter: the state both metafile kinds share (pens,
// brushes, fonts, palette, the object table, mapping mode, window and viewport, world transform,
// clipping, text alignment and colours, background mode, current position, the path bracket,
// saved states) and the drawing operations. The EMF and WMF readers decode their records into
// calls of this class; coordinates come in logical units, as the records give them.
//
// The guarantee: any metafile of up to kGuaranteedFileBytes is drawn (or given up, keeping what
// was drawn) within kGuaranteedCpuSeconds of processor time and kGuaranteedMemoryBytes of memory,
// the picture drawn into included, on a machine like ours; beyond that size the cost grows at most
// linearly with the file's size. The budgets below are set from it. Each operation is charged for
// the work it does at the size actually drawn (the part of the target the painter's device holds,
// at most 4096 x 4096 in the window), never at the size the file declares; once the file's work
// passes its budget the player stops and what was drawn stays.
//
// Budgets: saved states stop at graphics::gdi::kMaxSavedStates (more SaveDCs fail, as GDI's do); a
// saved state is a fixed-size copy (regions, paths and images are shared, not copied), and a shared
// path that is then changed is charged for its copy, in work and against kMaxPathElements; the clip
// keeps at most kMaxClipRects rectangles and each rebuild is charged by its rectangles; bitmaps
// decode only while the file's total stays under kMaxFilePixels, and a pattern brush under
// kMaxBrushPixels; drawing charges the pixels and points it touches, weighted by what the painter
// does per pixel (a wide pen for the area it paints, outlined text per glyph).
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <unordered_set>
#include <vector>

#include "graphics/gdi.h"

namespace blocklab::render {

constexpr std::uint64_t kGuaranteedFileBytes = std::uint64_t{1} << 20;
constexpr int kGuaranteedCpuSeconds = 2;
constexpr std::uint64_t kGuaranteedMemoryBytes = std::uint64_t{512} << 20;

// The file's size in kGuaranteedFileBytes, at least one: every budget of a file, the guarantee's
// included, is this many times its own.
constexpr std::uint64_t guarantee_scale(std::uint64_t file_bytes) {
  return std::max<std::uint64_t>(1, (file_bytes + kGuaranteedFileBytes - 1) / kGuaranteedFileBytes);
}

constexpr int kMaxClipRects = 4096;
// Elements of the path a bracket builds, the copies made when a saved state shared it included:
// about 50 MB of QPainterPath elements.
constexpr std::uint64_t kMaxPathElements = std::uint64_t{1} << 21;
constexpr std::uint64_t kMaxBrushPixels = std::uint64_t{1} << 22;
constexpr std::uint64_t kMaxFilePixels = std::uint64_t{1} << 25;  // bitmaps decoded per file
// Qt's glyph cache renders each glyph whole into one bitmap through FreeType, and under a mapping
// that stretches one way far more than the other, or to a size no picture has, it can go on to
// draw from a bitmap that was never made. Glyphs mapped past either bound are filled as outlines.
constexpr double kMaxGlyphPixels = 2048;  // the em square's longest side on the device
constexpr double kMaxGlyphStretch = 8;    // the mapping's largest stretch over its smallest
// Drawing work per file, in units of about what filling one pixel costs (0.4 ns here): this much
// plus kWorkPerDrawnPixel times the area drawn, and all of it again for every further
// kGuaranteedFileBytes of the file. Each budget of a file grows so with its size.
constexpr std::uint64_t kBaseWork = std::uint64_t{1} << 30;
constexpr std::uint64_t kWorkPerDrawnPixel = 64;
// What the painter does, in those units, measured on Qt's raster engine: a thin antialiased line
// walks its pixels one by one; the scanline rasterizer meets each edge of a fill on every line it
// spans, at a cost that grows with the edges on the line; antialiased outlines of text are
// rasterized over the whole box they reach; raster operations, patterns and gradients blend each
// pixel; an image scaled smoothly is sampled for each, a bitmap decoded twice over; FreeType
// renders each glyph once for the glyph cache at each size and mapping, and outlines each glyph
// anew; a clip region is rebuilt rectangle by rectangle, and the painter's clip made from it anew
// (its spans, through the antialiasing rasterizer) after each change, which with the first stroke
// under it takes about 4 MB of fresh pages for 4096 rectangles: the kernel's time for those counts
// as much as the work itself.
constexpr std::uint64_t kWorkPerEdgePixel = 32;
constexpr std::uint64_t kWorkPerEdgeRow = 256;
constexpr std::uint64_t kWorkPerOutlinePixel = 16;
constexpr std::uint64_t kWorkPerBlendedPixel = 6;
constexpr std::uint64_t kWorkPerSampledPixel = 24;
constexpr std::uint64_t kWorkPerDecodedPixel = 8;
constexpr std::uint64_t kWorkPerOutlinedGlyph = std::uint64_t{1} << 17;
constexpr std::uint64_t kWorkPerNewGlyph = std::uint64_t{1} << 16;  // rendered into the cache
constexpr std::uint64_t kWorkPerClipRect = 64;
constexpr std::uint64_t kWorkPerPainterClipRect = 16384;
// Text drawn larger than this on the device (the em's pixels) is filled as glyph outlines by the
// raster engine rather than from its glyph cache.
constexpr double kMaxCachedGlyphPixels = 64;

struct PenDef {
  int style = 0;     // PS_ style, end cap and join bits; PS_GEOMETRIC for wide pens
  double width = 0;  // logical units; 0 draws one device pixel
  QColor colour = Qt::black;
  std::vector<double> dashes;  // PS_USERSTYLE lengths, logical units
};
struct BrushDef {
  int style = 0;  // BS_ values
  QColor colour = Qt::white;
  int hatch = 0;
  QImage pattern;  // BS_PATTERN / BS_DIBPATTERN
};
struct FontDef {
  double height = 0;  // logical; negative is the character height, positive the cell's
  int escapement = 0, weight = 400;
  bool italic = false, underline = false, strike = false;
  int charset = 0;
  QString face;
};

struct GdiObject {
  enum class Kind { Free, Pen, Brush, Font, Palette, Region, Other } kind = Kind::Free;
  PenDef pen;
  BrushDef brush;
  FontDef font;
  QList<QColor> palette;  // shared by the states that select it
  QRegion region;         // logical units
};

// Options of a text output (ETO_ values) and its parts.
struct TextRun {
  QPointF reference;  // logical
  QString text;
  std::vector<double> advances;  // logical, one per character, when the writer gave them
  std::vector<double> rises;     // ETO_PDY: vertical advances
  int options = 0;
  std::optional<QRectF> box;  // logical clipping / opaquing rectangle
};

// Text bytes of an 8-bit record in the code page of the font's character set (Symbol's letters
// as Greek), and whether that code page takes two bytes for some characters.
QString decode_8bit(const QByteArray& bytes, int charset);
bool multibyte_charset(int charset);

enum class ArcKind { Arc, ArcTo, Chord, Pie };

// A SetPixel's point (logical) and COLORREF.
struct Pixel {
  QPoint at;
  std::uint32_t colorref = 0;
};

class GdiPlayer {
 public:
  // device maps the file's device units onto the painter's (EMF: reference-device pixels into
  // the target). For WMF pass a window_default: the window (or frame) that fills target when the
  // file sets none.
  // file_bytes is the file's size: its budgets grow with it beyond kGuaranteedFileBytes.
  GdiPlayer(QPainter& painter, const QRectF& target, const QTransform& device,
            QSizeF device_pixels_per_mm, std::optional<QRectF> window_default, std::size_t objects,
            std::size_t file_bytes);
  ~GdiPlayer();
  GdiPlayer(const GdiPlayer&) = delete;
  GdiPlayer& operator=(const GdiPlayer&) = delete;

  // True once the work passed its budget, or the stop flag turned true.
  bool exhausted() const {
    return work_ > work_budget_ || (stop_ && stop_->load(std::memory_order_relaxed));
  }
  void set_stop(const std::atomic<bool>* stop) { stop_ = stop; }

  // State.
  void save_dc();
  void restore_dc(int relative);
  void set_map_mode(int mode);
  void set_window_org(QPointF p) { dc_.window_org = p, mapped_ = false; }
  void set_window_ext(QSizeF s);
  void set_viewport_org(QPointF p) { dc_.viewport_org = p, mapped_ = false; }
  void set_viewport_ext(QSizeF s);
  void offset_window_org(QPointF d) { dc_.window_org += d, mapped_ = false; }
  void offset_viewport_org(QPointF d) { dc_.viewport_org += d, mapped_ = false; }
  void scale_window_ext(double xn, double xd, double yn, double yd);
  void scale_viewport_ext(double xn, double xd, double yn, double yd);
  void set_world_transform(const QTransform& t);
  void modify_world_transform(const QTransform& t, int mode);
  void set_bk_mode(int mode) { dc_.opaque_background = is(mode, graphics::gdi::OPAQUE); }
  void set_bk_colour(std::uint32_t colorref) { dc_.background = colour(colorref); }
  void set_text_colour(std::uint32_t colorref) { dc_.text = colour(colorref); }
  void set_text_align(int align) { dc_.text_align = align; }
  void set_poly_fill_mode(int mode) { dc_.winding = is(mode, graphics::gdi::WINDING); }
  void set_rop2(int rop) { dc_.rop2 = rop; }
  void set_stretch_mode(int mode) { dc_.stretch_mode = mode; }
  void set_arc_direction(int direction) {
    dc_.clockwise = is(direction, graphics::gdi::AD_CLOCKWISE);
  }
  void set_text_char_extra(double extra) { dc_.char_extra = extra; }
  void set_miter_limit(double limit) { dc_.miter_limit = limit; }
  QColor colour(std::uint32_t colorref) const;

  // Objects. EMF names the slot; WMF takes the lowest free one.
  void create_object(std::size_t index, GdiObject object);
  void create_in_free_slot(GdiObject object);
  void select_object(std::uint32_t index);
  void delete_object(std::uint32_t index);
  const GdiObject* object(std::uint32_t index) const;
  void select_palette(std::uint32_t index);

  // Shapes.
  void move_to(QPointF p);
  void line_to(QPointF p);
  void polyline(const QPolygonF& points);
  void polyline_to(const QPolygonF& points);
  void polygon(const QPolygonF& points);
  void poly_bezier(const QPolygonF& points);
  void poly_bezier_to(const QPolygonF& points);
  void poly_polygon(std::span<const QPolygonF> polygons);
  void poly_polyline(std::span<const QPolygonF> polylines);
  void poly_draw(const QPolygonF& points, std::span<const std::uint8_t> types);
  void rectangle(const QRectF& box);
  void round_rect(const QRectF& box, QSizeF corner);
  void ellipse(const QRectF& box);
  void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
  void angle_arc(QPointF centre, double radius, double start, double sweep);
  void set_pixels(std::span<const Pixel> pixels);
  void fill_region(const QRegion& logical, const QBrush& brush);
  void frame_region(const QRegion& logical, const QBrush& brush, QSizeF stroke);
  void invert_region(const QRegion& logical);
  QBrush current_brush() const { return brush_of(dc_.brush); }
  QBrush brush_of_object(std::uint32_t index) const;
  void gradient_rect(const QRectF& box, const QColor& from, const QColor& to, bool vertical);
  void gradient_triangle(const QPolygonF& triangle, const QColor& average);

  // Paths.
  void begin_path();
  void end_path() { dc_.in_path = false; }
  void abort_path();
  void close_figure();
  void fill_path();
  void stroke_path();
  void stroke_and_fill_path();
  void flatten_path();
  void widen_path();
  void select_clip_path(int mode);

  // Clipping. Region rectangles are in device units of the file (EMF), mapped like points.
  void intersect_clip_rect(const QRectF& box);
  void exclude_clip_rect(const QRectF& box);
  void select_clip_region(const std::vector<QRectF>& device_rects, int mode);
  void offset_clip(QPointF logical_offset);
  void set_meta_region();

  // Text.
  void text_out(const TextRun& run);
  int charset() const { return dc_.font.charset; }

  // Bitmaps: dest in logical units, source rectangle in the image's pixels (rows from the top).
  // rop is the ternary raster operation; alpha >= 0 blends (ALPHABLEND's constant alpha), with
  // the image's own alpha when it has one.
  void blit(const QRectF& dest, const QImage& image, const QRectF& source, std::uint32_t rop,
            int alpha = -1);
  void pattern_blit(const QRectF& dest, std::uint32_t rop);
  // Decodes a DIB within the file's pixel budget (a brush's also within its own); nullopt when
  // it is damaged or over the budget. with_alpha keeps a 32-bit DIB's fourth byte.
  std::optional<QImage> dib(std::span<const std::uint8_t> header_and_bits, bool brush,
                            bool with_alpha = false);

 private:
  struct Dc {
    PenDef pen;
    BrushDef brush;
    FontDef font;
    QList<QColor> palette;
    QColor text = Qt::black, background = Qt::white;
    bool opaque_background = true, winding = false, clockwise = false, in_path = false;
    int text_align = graphics::gdi::TA_LEFT | graphics::gdi::TA_TOP,
        rop2 = graphics::gdi::R2_COPYPEN, stretch_mode = graphics::gdi::BLACKONWHITE;
    double char_extra = 0, miter_limit = 10;
    std::uint32_t map_mode = graphics::gdi::MM_TEXT;
    QPointF window_org{0, 0}, viewport_org{0, 0};
    QSizeF window_ext{1, 1}, viewport_ext{1, 1};
    bool window_set = false;
    QTransform world;
    QPointF position{0, 0};             // logical
    QPainterPath path;                  // device units
    bool path_shared = false;           // a saved state may hold the same path
    std::optional<QRegion> clip, meta;  // device pixels of the painter
  };

  // Whether a record's value is the GDI constant named.
  static bool is(int value, std::uint32_t name) {
    return static_cast<std::uint32_t>(value) == name;
  }

  QTransform page() const;
  // World, page and device transforms together, made again only after one of them changed.
  const QTransform& full() const {
    if (!mapped_) full_ = dc_.world * page() * device_, mapped_ = true;
    return full_;
  }
  double device_scale() const;
  QPen pen_of(const PenDef& def, double scale) const;
  QBrush brush_of(const BrushDef& def) const;
  void prepare_painter();
  void find_pixels();
  void write_scaled_pixels(std::span<const Pixel> pixels, const QTransform& t);
  const QRegion& clip_region();
  void clip_changed() { clip_applied_ = false, clip_made_ = false; }
  // Charges the box's part of what is drawn, per_pixel units a pixel, and the items given.
  void charge(const QRectF& device_box, std::uint64_t items = 0, std::uint64_t per_pixel = 1);
  std::uint64_t path_cost(const QPainterPath& device, bool fill, double pen_width) const;
  // The path of the state, about to change: a copy when a saved state shares it, charged as such.
  QPainterPath& edit_path();
  // Charges elements added to paths; past the file's path budget the player stops.
  void grow_path(std::uint64_t elements);
  void give_up() { work_ = work_budget_ + 1; }
  void draw(const QPainterPath& logical, bool fill, bool stroke);
  void draw_device(QPainterPath device, bool fill, bool stroke);
  bool apply_rop2(QPen& pen, QBrush& brush);
  void paint(QPainterPath device, const QPen& pen, const QBrush& brush);
  void fill_device(QPainterPath device, const QBrush& brush,
                   QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
  void set_clip(std::optional<QRegion> clip);
  void fill_device_region(const QRegion& device, const QBrush& brush,
                          QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
  QRegion device_region(const QRectF& logical) const;
  QRegion device_region_of(const QRegion& logical) const;
  void select_clip_object(std::uint32_t index, const QRegion& logical);
  QRegion whole() const;
  // A box just around the picture, to which clip polygons are cut before they become regions.
  QRectF clip_cut_box() const;
  QPainterPath arc_path(ArcKind kind, const QRectF& box, QPointF start, QPointF end) const;
  void draw_text_glyphs(const TextRun& run, const QString& text, const QFont& font,
                        const QTransform& glyphs, double s, bool mirrored);
  bool draw_spaced_glyphs(const QString& text, const QFont& font, const std::vector<QPointF>& at,
                          QPointF offset);
  QFont font_for(double pixel_height) const;
  std::uint64_t new_glyphs(const QFont& font, const QTransform& t, const QString& text);

  QPainter& painter_;
  QTransform base_;  // the painter's own transform when playback began
  QRectF target_;
  QRectF shown_;  // the part of target_ the painter's device holds, painter coordinates
  QTransform device_;
  QSizeF pixels_per_mm_;  // the reference device's, each way (its pixels need not be square)
  std::optional<QRectF> window_default_;
  Dc dc_;
  std::vector<Dc> saved_;
  std::size_t table_size_;
  std::vector<GdiObject> objects_;
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> freed_;
  std::uint64_t scale_ = 1;  // the file's size in kGuaranteedFileBytes, at least one
  std::uint64_t work_ = 0, work_budget_ = 0, decoded_pixels_ = 0, path_elements_ = 0;
  // The device region of the region object last selected as the clip, and what it was made from.
  struct RegionMade {
    std::uint32_t index = 0;
    QTransform mapping;
    QRegion logical, device;
  };
  std::optional<RegionMade> region_made_;
  const std::atomic<bool>* stop_ = nullptr;
  std::unordered_set<std::uint64_t> glyphs_seen_;  // font, mapping and character, hashed
  bool clip_applied_ = false, clip_made_ = false;
  QRegion clip_region_;  // whole picture, meta region and clip together, painter coordinates
  // set_pixel writes straight into the painter's image when it is 32-bit, drawn by the raster
  // engine, and its device lies a whole number of pixels from the painter's coordinates: pixels_
  // is then its first line, else null.
  std::uint8_t* pixels_ = nullptr;
  qsizetype pixels_stride_ = 0;
  QPoint pixels_offset_;  // painter coordinates to the image's
  QRect pixels_box_;      // the image in painter coordinates
  mutable QTransform full_;
  mutable bool mapped_ = false;
};

}  // namespace blocklab::render
