// Layout in user units of a canvas kPlotWidth wide: title, subtitle and legend on top, the plot
// frame below them, end labels in the right margin, notes under the x axis. Texts wrap to the
// canvas by their estimated width, and the canvas grows to hold their lines. Each series brings
// its colour, marker and dash (a transform's are in its kinds table). Everything depends on the
// data alone, so the same data always gives the same document.
#include "cli/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace blocklab::cli {
namespace {

constexpr double kLeft = 78, kRight = 620;  // the frame's sides
constexpr double kTextRight = kPlotWidth - 10;
constexpr double kFrameHeight = 320;
constexpr double kTitleSize = 18, kTextSize = 12, kNoteSize = 11;
constexpr double kTitleLine = 22, kTextLine = 14, kNoteLine = 14;
constexpr const char* kFont = "DejaVu Sans, Helvetica, Arial, sans-serif";
constexpr char32_t kReplacement = 0xFFFD;

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// "#RRGGBB"
std::string colour_text(transform::Rgb rgb) {
  char b[8];
  std::snprintf(b, sizeof b, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return b;
}

// The stroke-dasharray of a dash: none for a solid line.
const char* dash_pattern(transform::Dash dash) {
  switch (dash) {
    case transform::Dash::Dashed:
      return "7 4";
    case transform::Dash::Dotted:
      return "2 3";
    case transform::Dash::Solid:
      break;
  }
  return "";
}

std::string fixed(double v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// The code point of UTF-8 text at `at`, which moves past it; a byte that starts no valid sequence
// (a stray continuation, an overlong form, a surrogate) reads as U+FFFD and is passed alone.
char32_t next_code_point(std::string_view s, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  const int length = lead < 0x80                   ? 1
                     : lead >= 0xC2 && lead < 0xE0 ? 2
                     : lead >= 0xE0 && lead < 0xF0 ? 3
                     : lead >= 0xF0 && lead < 0xF5 ? 4
                                                   : 0;
  if (length == 0 || at + length > s.size()) {
    ++at;
    return length == 1 ? lead : kReplacement;
  }
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    c = c << 6 | (byte(at + i) & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
    ++at;
    return kReplacement;
  }
  at += length;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text an XML document may hold: tabs and line breaks become spaces, and every other character
// XML 1.0 forbids (controls, U+FFFE, U+FFFF, bytes that are not UTF-8) becomes U+FFFD.
std::string clean(std::string_view s) {
  std::string out;
  for (std::size_t at = 0; at < s.size();) {
    char32_t c = next_code_point(s, at);
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) c = kReplacement;
    append_utf8(out, c);
  }
  return out;
}

// Clean text with XML's markup characters escaped, for content and attribute values alike.
std::string escape(std::string_view s) {
  std::string out;
  for (const char c : clean(s)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

// The longest head of text (whole code points, at least one) no wider than width.
std::size_t fitting_head(std::string_view text, double size, bool bold, double width) {
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    next_code_point(text, at);
    if (end > 0 && estimated_width(text.substr(0, at), size, bold) > width) break;
    end = at;
  }
  return end;
}

// text (clean) in lines no wider than width: broken after the last " · " that fits, else the
// last space, else inside a word that alone is too wide.
std::vector<std::string> wrapped(const std::string& text, double size, double width,
                                 bool bold = false) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (estimated_width(rest, size, bold) > width) {
    const std::size_t head = fitting_head(rest, size, bold, width);
    std::size_t cut = std::string_view::npos, skip = 0;
    for (const std::string_view sep : {std::string_view(" · "), std::string_view(" ")}) {
      const std::size_t at = rest.substr(0, head + 1).rfind(sep);
      if (at != std::string_view::npos && at > 0) {
        cut = at, skip = sep.size();
        break;
      }
    }
    if (cut == std::string_view::npos) cut = head;
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(std::min(rest.size(), cut + skip));
  }
  lines.emplace_back(rest);
  return lines;
}

// Tick step 1, 2 or 5 times a power of ten, giving about five intervals.
double nice_step(double range) {
  const double raw = range / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  return (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * power;
}

std::string tick_text(double v, double step) {
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  const std::string text = fixed(v, decimals);
  return text == "-0" ? "0" : text;
}

// Where the texts go: the canvas's height follows their lines.
struct Layout {
  std::vector<std::string> title, subtitle, notes;  // lines, clean
  double subtitle_y = 0, legend_y = 0, top = 0, bottom = 0, notes_y = 0, height = 0;
};

Layout layout_of(const PlotText& text, const std::vector<std::string>& notes) {
  constexpr double kWrapWidth = kTextRight - kLeft;
  Layout l;
  l.title = wrapped(clean(text.title), kTitleSize, kWrapWidth, true);
  l.subtitle = wrapped(clean(text.subtitle), kTextSize, kWrapWidth);
  for (const auto& note : notes)
    for (auto& line : wrapped(clean(note), kNoteSize, kWrapWidth)) l.notes.push_back(line);
  const auto extra = [](const std::vector<std::string>& lines) {
    return static_cast<double>(lines.size() - 1);
  };
  l.subtitle_y = 30 + kTitleLine * extra(l.title) + 20;
  l.legend_y = std::max(78.0, l.subtitle_y + kTextLine * extra(l.subtitle) + kTextLine);
  l.top = l.legend_y + 32;
  l.bottom = l.top + kFrameHeight;
  l.notes_y = l.bottom + 64;
  l.height = l.notes.empty() ? l.bottom + 70 : l.notes_y + kNoteLine * extra(l.notes) + 6;
  return l;
}

// The y axis: ticks from y0 to y1; values above ceiling, and infinite ones, are off the scale.
struct YScale {
  double y0 = 0, y1 = kOffScaleDb, step = 20, ceiling = kOffScaleDb;
  bool off(double v) const { return std::isinf(v) || v > ceiling; }
};

// Whether the series give x values: then a point without a finite one is not drawn.
bool x_given(const std::vector<PlotSeries>& series) {
  return std::any_of(series.begin(), series.end(), [](const auto& s) { return !s.x.empty(); });
}

// Whether point k of s is drawn: NaN or minus infinity has no place on the chart, nor has a point
// of no x where x values are given; plus infinity (a lossless rebuild) goes above the frame.
bool shown(const PlotSeries& s, std::size_t k, bool given_x) {
  const auto& v = s.y[k];
  if (!v || !(std::isfinite(*v) || *v > 0)) return false;
  return !given_x || (k < s.x.size() && std::isfinite(s.x[k]));
}

// Calls f(s, k, v) for every point that is drawn.
template <class F>
void each_shown(const std::vector<PlotSeries>& series, const F& f) {
  const bool given_x = x_given(series);
  for (const auto& s : series)
    for (std::size_t k = 0; k < s.y.size(); ++k)
      if (shown(s, k, given_x)) f(s, k, *s.y[k]);
}

YScale y_scale(const std::vector<PlotSeries>& series) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  double off_low = low, off_high = -low;
  each_shown(series, [&](const PlotSeries&, std::size_t, double v) {
    if (!std::isfinite(v)) return;
    double& lo = v > kOffScaleDb ? off_low : low;
    double& hi = v > kOffScaleDb ? off_high : high;
    lo = std::min(lo, v), hi = std::max(hi, v);
  });
  YScale scale;
  // Only when some values are on the scale do the finite others go off it.
  if (!(low <= high) && off_low <= off_high)
    low = off_low, high = off_high, scale.ceiling = std::numeric_limits<double>::infinity();
  if (!(low <= high)) low = 0, high = kOffScaleDb;
  if (high - low < 1.0) low -= 0.5, high += 0.5;
  scale.step = nice_step(high - low);
  scale.y0 = std::floor(low / scale.step) * scale.step;
  scale.y1 = std::ceil(high / scale.step) * scale.step;
  return scale;
}

// The x axis: N = 1..last_n, or, when the series give x values, from 0 (or their least) to their
// largest of a point that is drawn.
struct XScale {
  bool given = false;
  int last_n = 2;
  double x0 = 0, x1 = 1, step = 0.2;
  int ticks() const { return given ? static_cast<int>(std::lround((x1 - x0) / step)) + 1 : last_n; }
  double tick(int i) const { return given ? x0 + i * step : i + 1; }
};

XScale x_scale(const std::vector<PlotSeries>& series) {
  XScale scale;
  scale.given = x_given(series);
  for (const auto& s : series) scale.last_n = std::max(scale.last_n, static_cast<int>(s.y.size()));
  if (!scale.given) return scale;
  double low = 0.0, high = 0.0;
  each_shown(series, [&](const PlotSeries& s, std::size_t k, double) {
    low = std::min(low, s.x[k]), high = std::max(high, s.x[k]);
  });
  if (!(high > low)) high = low + 1.0;
  scale.step = nice_step(high - low);
  scale.x0 = std::floor(low / scale.step) * scale.step;
  scale.x1 = std::ceil(high / scale.step) * scale.step;
  return scale;
}

// The data's place on the canvas.
struct Frame {
  XScale x;
  YScale y;
  double top, bottom;
  double px(double v) const {
    const double at = x.given ? (v - x.x0) / (x.x1 - x.x0) : (v - 1) / (x.last_n - 1);
    return kLeft + 20 + (kRight - kLeft - 40) * at;
  }
  double py(double v) const { return bottom - (bottom - top) * (v - y.y0) / (y.y1 - y.y0); }
};

// A point as drawn: on the scale at (x, y), or an arrow above the frame at x (moved aside by dx
// when several share the place).
struct Point {
  double x = 0, y = 0, dx = 0;
  bool off = false;
  std::string hover;  // the <title>: series, setting and values
};

std::string db_text(double v) { return std::isinf(v) ? "∞ dB, exact" : fixed(v, 2) + " dB"; }

std::string hover_of(const PlotSeries& s, std::size_t k, double v, const PlotText& text,
                     bool given_x) {
  std::string hover = s.name + ", ";
  hover += k < s.point_names.size() ? s.point_names[k] : "N = " + std::to_string(k + 1);
  hover += ": ";
  if (given_x) hover += fixed(s.x[k], 4) + (text.x_unit.empty() ? "" : " " + text.x_unit) + ", ";
  return hover + db_text(v);
}

// The points of every series, a gap (empty) where a figure is missing or cannot be drawn.
using Points = std::vector<std::vector<std::optional<Point>>>;

Points points_of(const std::vector<PlotSeries>& series, const Frame& f, const PlotText& text) {
  Points points(series.size());
  for (std::size_t i = 0; i < series.size(); ++i) {
    const auto& s = series[i];
    for (std::size_t k = 0; k < s.y.size(); ++k) {
      if (!shown(s, k, f.x.given)) {
        points[i].emplace_back();
        continue;
      }
      const double v = *s.y[k];
      Point p;
      p.x = f.px(f.x.given ? s.x[k] : static_cast<double>(k + 1));
      p.off = f.y.off(v);
      p.y = p.off ? f.top - 9 : f.py(v);
      p.hover = hover_of(s, k, v, text, f.x.given);
      points[i].push_back(std::move(p));
    }
  }
  return points;
}

// Arrows that would hide one another (within a pixel) are set side by side, in series order.
void spread_arrows(Points& points) {
  std::vector<Point*> arrows;
  for (auto& line : points)
    for (auto& p : line)
      if (p && p->off) arrows.push_back(&*p);
  std::stable_sort(arrows.begin(), arrows.end(),
                   [](const Point* a, const Point* b) { return a->x < b->x; });
  for (std::size_t first = 0; first < arrows.size();) {
    std::size_t end = first + 1;
    while (end < arrows.size() && arrows[end]->x - arrows[first]->x < 1.0) ++end;
    for (std::size_t j = first; j < end; ++j)
      arrows[j]->dx =
          (static_cast<double>(j - first) - static_cast<double>(end - first - 1) / 2) * 11;
    first = end;
  }
}

// The note that says what the arrows stand for, with the range of the values they hide.
std::string off_scale_note(const std::vector<PlotSeries>& series, const YScale& scale) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  bool infinite = false;
  each_shown(series, [&](const PlotSeries&, std::size_t, double v) {
    if (std::isinf(v)) infinite = true;
    if (std::isfinite(v) && scale.off(v)) low = std::min(low, v), high = std::max(high, v);
  });
  if (!(low <= high) && !infinite) return "";
  std::string note = "▲ above the frame: a PSNR off the scale, ";
  if (low <= high) {
    const std::string range =
        fixed(low, 0) == fixed(high, 0) ? fixed(low, 0) : fixed(low, 0) + " to " + fixed(high, 0);
    note += "above " + fixed(kOffScaleDb, 0) + " dB (" + range + " dB, exact to rounding)";
    if (infinite) note += ", or ";
  }
  if (infinite) note += "∞ dB (the rebuild equals the input)";
  return note + "; hover over a marker for its values.";
}

std::string text_line(double x, double y, double size, const std::string& attributes,
                      const std::string& content) {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(size) + "\"" +
         attributes + ">" + escape(content) + "</text>\n";
}

std::string head_of(const Layout& l, const PlotText& text) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kPlotWidth) + "\" height=\"" +
         num(l.height) + "\" viewBox=\"0 0 " + num(kPlotWidth) + " " + num(l.height) +
         "\" font-family=\"" + kFont + "\">\n";
  svg += "<title>" + escape(text.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (std::size_t i = 0; i < l.title.size(); ++i)
    svg += text_line(kLeft, 30 + kTitleLine * static_cast<double>(i), kTitleSize,
                     " font-weight=\"bold\" fill=\"#222\"", l.title[i]);
  for (std::size_t i = 0; i < l.subtitle.size(); ++i)
    svg += text_line(kLeft, l.subtitle_y + kTextLine * static_cast<double>(i), kTextSize,
                     " fill=\"#555\"", l.subtitle[i]);
  for (std::size_t i = 0; i < l.notes.size(); ++i)
    svg += text_line(kLeft, l.notes_y + kNoteLine * static_cast<double>(i), kNoteSize,
                     " class=\"note\" fill=\"#555\"", l.notes[i]);
  return svg;
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\"" + attributes + "/>\n";
}

// Grid, frame, ticks and the axes' titles.
std::string axes_of(const Frame& f, const PlotText& text) {
  std::string svg = "<g class=\"axes\" font-size=\"12\" fill=\"#333\">\n";
  for (double v = f.y.y0; v <= f.y.y1 + f.y.step / 2; v += f.y.step) {
    const double y = f.py(v);
    svg += line(kLeft, y, kRight, y, " stroke=\"#e4e4e4\"");
    svg += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(y + 4) + "\" text-anchor=\"end\">" +
           tick_text(v, f.y.step) + "</text>\n";
  }
  for (int i = 0; i < f.x.ticks(); ++i) {
    const double v = f.x.tick(i), x = f.px(v);
    svg += line(x, f.top, x, f.bottom, " stroke=\"#f0f0f0\"");
    svg += "<text x=\"" + num(x) + "\" y=\"" + num(f.bottom + 18) + "\" text-anchor=\"middle\">" +
           (f.x.given ? tick_text(v, f.x.step) : std::to_string(i + 1)) + "</text>\n";
  }
  svg += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(f.top) + "\" width=\"" + num(kRight - kLeft) +
         "\" height=\"" + num(f.bottom - f.top) + "\" fill=\"none\" stroke=\"#888\"/>\n";
  svg += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" + num(f.bottom + 44) +
         "\" text-anchor=\"middle\" font-size=\"13\">" + escape(text.x_title) + "</text>\n";
  svg += "<text transform=\"translate(22 " + num((f.top + f.bottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" + escape(text.y_title) +
         "</text>\n";
  return svg + "</g>\n";
}

// A marker of the style's shape and colour centred on (x, y); a data point's marker has the class
// "point" and its values in a <title>.
std::string marker(const transform::CurveStyle& style, double x, double y,
                   const std::string& hover = "") {
  const std::string attributes = std::string(hover.empty() ? "" : " class=\"point\"") + " fill=\"" +
                                 colour_text(style.rgb) + "\" stroke=\"white\" stroke-width=\"1\"";
  std::string shape, element = "path";
  switch (style.marker) {
    case transform::Marker::Circle:
      element = "circle";
      shape = "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"4\"";
      break;
    case transform::Marker::Square:
      element = "rect";
      shape = "<rect x=\"" + num(x - 3.8) + "\" y=\"" + num(y - 3.8) +
              "\" width=\"7.6\" height=\"7.6\"";
      break;
    case transform::Marker::TriangleUp:
      shape = "<path d=\"M" + num(x) + " " + num(y - 5) + " L" + num(x + 4.6) + " " + num(y + 3.5) +
              " L" + num(x - 4.6) + " " + num(y + 3.5) + " Z\"";
      break;
    case transform::Marker::Diamond:
      shape = "<path d=\"M" + num(x) + " " + num(y - 5) + " L" + num(x + 5) + " " + num(y) + " L" +
              num(x) + " " + num(y + 5) + " L" + num(x - 5) + " " + num(y) + " Z\"";
      break;
    case transform::Marker::TriangleDown:
      shape = "<path d=\"M" + num(x) + " " + num(y + 5) + " L" + num(x + 4.6) + " " + num(y - 3.5) +
              " L" + num(x - 4.6) + " " + num(y - 3.5) + " Z\"";
  }
  shape += attributes;
  if (hover.empty()) return shape + "/>";
  return shape + "><title>" + escape(hover) + "</title></" + element + ">";
}

// An arrow pointing up, its tip 7 units above (x, y), for a value off the scale.
std::string arrow(double x, double y, const std::string& colour, const std::string& hover) {
  const auto at = [&](double dx, double dy) { return num(x + dx) + " " + num(y + dy); };
  return "<path class=\"off-scale\" d=\"M" + at(0, -7) + " L" + at(5.5, 1) + " L" + at(1.6, 1) +
         " L" + at(1.6, 7) + " L" + at(-1.6, 7) + " L" + at(-1.6, 1) + " L" + at(-5.5, 1) +
         " Z\" fill=\"" + colour + "\" stroke=\"white\" stroke-width=\"0.8\"><title>" +
         escape(hover) + "</title></path>";
}

std::string legend_of(const std::vector<PlotSeries>& series, double y) {
  std::string svg = "<g class=\"legend\" font-size=\"12\" fill=\"#222\">\n";
  for (std::size_t i = 0; i < series.size(); ++i) {
    const double x = kLeft + 10 + 108.0 * static_cast<double>(i);
    const transform::CurveStyle& style = series[i].style;
    svg +=
        line(x, y, x + 28, y,
             " stroke=\"" + colour_text(style.rgb) + "\" stroke-width=\"2.5\" stroke-dasharray=\"" +
                 dash_pattern(style.dash) + "\"");
    svg += marker(style, x + 14, y) + "\n";
    svg += "<text x=\"" + num(x + 34) + "\" y=\"" + num(y + 4) + "\">" + escape(series[i].name) +
           "</text>\n";
  }
  return svg + "</g>\n";
}

// One series: its line through the points on the scale (a gap at each missing one and each
// arrow), the markers and the arrows.
std::string series_svg(const PlotSeries& s, const std::vector<std::optional<Point>>& points) {
  const transform::CurveStyle& style = s.style;
  const std::string colour = colour_text(style.rgb);
  std::string svg = "<g class=\"series\" id=\"series-" + escape(s.key) + "\">\n<title>" +
                    escape(s.name) + "</title>\n";
  std::string path;
  bool pen_down = false;
  for (const auto& p : points) {
    if (!p || p->off) {
      pen_down = false;
      continue;
    }
    path += (pen_down ? " L" : (path.empty() ? "M" : " M")) + num(p->x) + " " + num(p->y);
    pen_down = true;
  }
  if (!path.empty())
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" stroke-dasharray=\"" +
           dash_pattern(style.dash) + "\"/>\n";
  for (const auto& p : points)
    if (p)
      svg += (p->off ? arrow(p->x + p->dx, p->y, colour, p->hover)
                     : marker(style, p->x, p->y, p->hover)) +
             "\n";
  return svg + "</g>\n";
}

// End labels sit beside each line's last point on the scale, pushed apart so that none overlap.
std::string end_labels_of(const std::vector<PlotSeries>& series, const Points& points,
                          double bottom) {
  struct EndLabel {
    std::size_t series;
    double anchor_x, anchor, y;
  };
  std::vector<EndLabel> labels;
  for (std::size_t i = 0; i < series.size(); ++i) {
    // The line's end; an arrow only where the series has no point on the scale.
    const Point* end = nullptr;
    for (const auto& p : points[i])
      if (p && (!p->off || !end || end->off)) end = &*p;
    if (end) labels.push_back({i, end->x + end->dx, end->y, end->y});
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto& a, const auto& b) { return a.anchor < b.anchor; });
  constexpr double kGap = 15;
  for (std::size_t i = 1; i < labels.size(); ++i)
    labels[i].y = std::max(labels[i].y, labels[i - 1].y + kGap);
  if (!labels.empty() && labels.back().y > bottom) {
    labels.back().y = bottom;
    for (std::size_t i = labels.size() - 1; i-- > 0;)
      labels[i].y = std::min(labels[i].y, labels[i + 1].y - kGap);
  }
  std::string svg = "<g class=\"end-labels\" font-size=\"12\">\n";
  for (const auto& l : labels) {
    const std::string colour = colour_text(series[l.series].style.rgb);
    svg += line(l.anchor_x + 6, l.anchor, kRight + 10, l.y,
                " stroke=\"" + colour + "\" stroke-width=\"1\"");
    svg += "<text x=\"" + num(kRight + 14) + "\" y=\"" + num(l.y + 4) + "\" fill=\"" + colour +
           "\" font-weight=\"bold\">" + escape(series[l.series].name) + "</text>\n";
  }
  return svg + "</g>\n";
}

}  // namespace

double estimated_width(std::string_view text, double size, bool bold) {
  double width = 0.0;
  for (std::size_t at = 0; at < text.size();) width += wide(next_code_point(text, at)) ? 2.0 : 1.0;
  return width * 0.6 * size * (bold ? 1.1 : 1.0);
}

std::string rate_distortion_svg(const std::vector<PlotSeries>& series, const PlotText& text) {
  const YScale y = y_scale(series);
  std::vector<std::string> notes;
  if (const auto off = off_scale_note(series, y); !off.empty()) notes.push_back(off);
  notes.insert(notes.end(), text.notes.begin(), text.notes.end());
  const Layout layout = layout_of(text, notes);
  const Frame frame{x_scale(series), y, layout.top, layout.bottom};
  Points points = points_of(series, frame, text);
  spread_arrows(points);

  std::string svg =
      head_of(layout, text) + axes_of(frame, text) + legend_of(series, layout.legend_y);
  for (std::size_t i = 0; i < series.size(); ++i) svg += series_svg(series[i], points[i]);
  return svg + end_labels_of(series, points, layout.bottom) + "</svg>\n";
}

}  // namespace blocklab::cli
