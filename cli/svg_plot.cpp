// Layout in user units of a 760 x 500 canvas: title and legend on top, the plot frame in the
// middle, end labels in the right margin. Colours are the Okabe-Ito set, which stays apart for
// colour-blind readers and in gray print; each series also has its own marker and dash.
#include "cli/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace blocklab::cli {
namespace {

constexpr double kWidth = 760, kHeight = 500;
constexpr double kLeft = 78, kRight = 620, kTop = 110, kBottom = 430;
constexpr const char* kColours[] = {"#0072B2", "#E69F00", "#009E73", "#CC79A7", "#D55E00"};
constexpr const char* kDashes[] = {"", "", "", "7 4", "2 3"};
constexpr const char* kFont = "DejaVu Sans, Helvetica, Arial, sans-serif";

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

std::string escape(const std::string& s) {
  std::string out;
  for (const char c : s) {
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

// A marker of shape index i centred on (x, y); a data point's marker has the class "point".
std::string marker(int i, double x, double y, const char* colour, bool point) {
  const std::string fill = std::string(point ? " class=\"point\"" : "") + " fill=\"" + colour +
                           "\" stroke=\"white\" stroke-width=\"1\"";
  switch (i % 5) {
    case 0:
      return "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"4\"" + fill + "/>";
    case 1:
      return "<rect x=\"" + num(x - 3.8) + "\" y=\"" + num(y - 3.8) +
             "\" width=\"7.6\" height=\"7.6\"" + fill + "/>";
    case 2:
      return "<path d=\"M" + num(x) + " " + num(y - 5) + " L" + num(x + 4.6) + " " + num(y + 3.5) +
             " L" + num(x - 4.6) + " " + num(y + 3.5) + " Z\"" + fill + "/>";
    case 3:
      return "<path d=\"M" + num(x) + " " + num(y - 5) + " L" + num(x + 5) + " " + num(y) + " L" +
             num(x) + " " + num(y + 5) + " L" + num(x - 5) + " " + num(y) + " Z\"" + fill + "/>";
    default:
      return "<path d=\"M" + num(x) + " " + num(y + 5) + " L" + num(x + 4.6) + " " + num(y - 3.5) +
             " L" + num(x - 4.6) + " " + num(y - 3.5) + " Z\"" + fill + "/>";
  }
}

// Tick step 1, 2 or 5 times a power of ten, giving about five intervals.
double nice_step(double range) {
  const double raw = range / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  return (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * power;
}

std::string tick_text(double v, double step) {
  char b[32];
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return std::string(b) == "-0" ? "0" : b;
}

// About as many characters of the 12-unit subtitle as fit between the left margin and the edge.
constexpr std::size_t kSubtitleChars = 98;

// text in lines of at most width characters (UTF-8 code points), broken after " · " where it can
// be, else at a space.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
  const auto length = [](std::string_view s) {
    std::size_t n = 0;
    for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::vector<std::string> lines;
  std::string rest = text;
  while (length(rest) > width) {
    std::size_t cut = std::string::npos;
    for (const std::string_view sep : {std::string_view(" · "), std::string_view(" ")}) {
      for (std::size_t at = rest.find(sep); at != std::string::npos; at = rest.find(sep, at + 1))
        if (length(std::string_view(rest).substr(0, at)) <= width) cut = at;
      if (cut != std::string::npos) {
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut + sep.size());
        break;
      }
    }
    if (cut == std::string::npos) break;
  }
  lines.push_back(rest);
  return lines;
}

// NaN or minus infinity has no place on the chart; plus infinity (a lossless rebuild) goes on top.
bool drawable(const std::optional<double>& v) { return v && (std::isfinite(*v) || *v > 0); }

}  // namespace

std::string rate_distortion_svg(const std::vector<PlotSeries>& series, const PlotText& text) {
  std::size_t points = 0;
  double low = std::numeric_limits<double>::infinity(), high = -low;
  double off_low = low, off_high = -low;
  for (const auto& s : series) {
    points = std::max(points, s.y.size());
    for (const auto& v : s.y) {
      if (!v || !std::isfinite(*v)) continue;
      if (*v > kOffScaleDb) {
        off_low = std::min(off_low, *v);
        off_high = std::max(off_high, *v);
      } else {
        low = std::min(low, *v);
        high = std::max(high, *v);
      }
    }
  }
  // Only when some values are on the scale do the others go to its top edge.
  double ceiling = kOffScaleDb;
  if (!(low <= high) && off_low <= off_high) {
    low = off_low, high = off_high, ceiling = std::numeric_limits<double>::infinity();
    off_low = std::numeric_limits<double>::infinity(), off_high = -off_low;
  }
  if (!(low <= high)) low = 0, high = kOffScaleDb;
  if (high - low < 1.0) low -= 0.5, high += 0.5;
  const double step = nice_step(high - low);
  const double y0 = std::floor(low / step) * step, y1 = std::ceil(high / step) * step;
  const int last_n = std::max<int>(static_cast<int>(points), 2);
  // Series with x values of their own: a linear axis from 0 to their largest finite value.
  double x_high = 0.0;
  bool given_x = false;
  for (const auto& s : series)
    for (const double v : s.x)
      if (std::isfinite(v)) given_x = true, x_high = std::max(x_high, v);
  const double x_step = given_x ? nice_step(x_high > 0 ? x_high : 1.0) : 1.0;
  const double x_top = given_x ? std::max(x_step, std::ceil(x_high / x_step) * x_step) : 1.0;
  const auto px_value = [&](double v) { return kLeft + 20 + (kRight - kLeft - 40) * v / x_top; };
  const auto px = [&](int n) {
    return kLeft + 20 + (kRight - kLeft - 40) * (n - 1) / (last_n - 1);
  };
  // The x of point k of series s.
  const auto point_x = [&](const PlotSeries& s, std::size_t k) {
    return given_x ? px_value(k < s.x.size() ? s.x[k] : 0.0) : px(static_cast<int>(k) + 1);
  };
  const auto py = [&](double v) {
    if (v > ceiling) return kTop;
    return kBottom - (kBottom - kTop) * (v - y0) / (y1 - y0);
  };

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" +
         num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) +
         "\" font-family=\"" + kFont + "\">\n";
  svg += "<title>" + escape(text.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + num(kLeft) +
         "\" y=\"30\" font-size=\"18\" font-weight=\"bold\" fill=\"#222\">" + escape(text.title) +
         "</text>\n";
  {
    // The subtitle wraps at its " · " breaks (or spaces) to stay inside the canvas, two lines at
    // most, the legend's row being below them.
    const auto lines = wrapped(text.subtitle, kSubtitleChars);
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i)
      svg += "<text x=\"" + num(kLeft) + "\" y=\"" + num(50 + 14.0 * static_cast<double>(i)) +
             "\" font-size=\"12\" fill=\"#555\">" + escape(lines[i]) + "</text>\n";
  }
  if (!text.note.empty())
    svg += "<text class=\"note\" x=\"" + num(kLeft) + "\" y=\"" + num(kHeight - 6) +
           "\" font-size=\"11\" fill=\"#555\">" + escape(text.note) + "</text>\n";

  // Grid, frame and ticks.
  svg += "<g class=\"axes\" font-size=\"12\" fill=\"#333\">\n";
  for (double v = y0; v <= y1 + step / 2; v += step) {
    const double y = py(v);
    svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kRight) +
           "\" y2=\"" + num(y) + "\" stroke=\"#e4e4e4\"/>\n";
    svg += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(y + 4) + "\" text-anchor=\"end\">" +
           tick_text(v, step) + "</text>\n";
  }
  const int x_ticks = given_x ? static_cast<int>(std::lround(x_top / x_step)) + 1 : last_n;
  for (int n = 1; n <= x_ticks; ++n) {
    const double x = given_x ? px_value((n - 1) * x_step) : px(n);
    svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(x) + "\" y2=\"" +
           num(kBottom) + "\" stroke=\"#f0f0f0\"/>\n";
    svg += "<text x=\"" + num(x) + "\" y=\"" + num(kBottom + 18) + "\" text-anchor=\"middle\">" +
           (given_x ? tick_text((n - 1) * x_step, x_step) : std::to_string(n)) + "</text>\n";
  }
  svg += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(kRight - kLeft) +
         "\" height=\"" + num(kBottom - kTop) + "\" fill=\"none\" stroke=\"#888\"/>\n";
  svg += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" + num(kBottom + 44) +
         "\" text-anchor=\"middle\" font-size=\"13\">" + escape(text.x_title) + "</text>\n";
  svg += "<text transform=\"translate(22 " + num((kTop + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" + escape(text.y_title) +
         "</text>\n";
  if (off_low <= off_high) {
    char b[96];
    std::snprintf(b, sizeof b, "off scale above: %.0f to %.0f dB (exact to rounding)", off_low,
                  off_high);
    svg += "<text x=\"" + num(kRight) + "\" y=\"" + num(kTop - 8) +
           "\" text-anchor=\"end\" font-size=\"11\" fill=\"#555\">&#8593; " + b + "</text>\n";
  }
  svg += "</g>\n";

  // Legend: one row above the frame.
  svg += "<g class=\"legend\" font-size=\"12\" fill=\"#222\">\n";
  for (std::size_t i = 0; i < series.size(); ++i) {
    const double x = kLeft + 10 + 108.0 * static_cast<double>(i), y = 78;
    const int style = series[i].colour % 5;
    const char* colour = kColours[style];
    svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 28) + "\" y2=\"" +
           num(y) + "\" stroke=\"" + colour + "\" stroke-width=\"2.5\" stroke-dasharray=\"" +
           kDashes[style] + "\"/>\n";
    svg += marker(style, x + 14, y, colour, false) + "\n";
    svg += "<text x=\"" + num(x + 34) + "\" y=\"" + num(y + 4) + "\">" + escape(series[i].name) +
           "</text>\n";
  }
  svg += "</g>\n";

  // End labels sit beside each line's last point, pushed apart so that none overlap.
  struct EndLabel {
    std::size_t series;
    double anchor_x, anchor, y;
  };
  std::vector<EndLabel> labels;

  for (std::size_t i = 0; i < series.size(); ++i) {
    const auto& s = series[i];
    const int style = s.colour % 5;
    const char* colour = kColours[style];
    svg += "<g class=\"series\" id=\"series-" + escape(s.key) + "\">\n<title>" + escape(s.name) +
           "</title>\n";
    std::string path;
    bool pen_down = false;
    double last_x = 0, last_y = 0;
    bool any = false;
    for (std::size_t k = 0; k < s.y.size(); ++k) {
      const auto& v = s.y[k];
      if (!drawable(v)) {  // a figure that failed leaves a gap
        pen_down = false;
        continue;
      }
      const double x = point_x(s, k), y = std::isinf(*v) ? kTop : py(*v);
      path += (pen_down ? " L" : (path.empty() ? "M" : " M")) + num(x) + " " + num(y);
      pen_down = true;
      last_x = x;
      last_y = y;
      any = true;
    }
    if (!path.empty())
      svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour +
             "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" stroke-dasharray=\"" +
             kDashes[style] + "\"/>\n";
    for (std::size_t k = 0; k < s.y.size(); ++k) {
      const auto& v = s.y[k];
      if (!drawable(v)) continue;
      svg += marker(style, point_x(s, k), std::isinf(*v) ? kTop : py(*v), colour, true) + "\n";
    }
    svg += "</g>\n";
    if (any) labels.push_back({i, last_x, last_y, last_y});
  }

  std::sort(labels.begin(), labels.end(),
            [](const auto& a, const auto& b) { return a.anchor < b.anchor; });
  constexpr double kGap = 15;
  for (std::size_t i = 1; i < labels.size(); ++i)
    labels[i].y = std::max(labels[i].y, labels[i - 1].y + kGap);
  if (!labels.empty() && labels.back().y > kBottom) {
    labels.back().y = kBottom;
    for (std::size_t i = labels.size() - 1; i-- > 0;)
      labels[i].y = std::min(labels[i].y, labels[i + 1].y - kGap);
  }
  svg += "<g class=\"end-labels\" font-size=\"12\">\n";
  for (const auto& l : labels) {
    const char* colour = kColours[series[l.series].colour % 5];
    svg += "<line x1=\"" + num(l.anchor_x + 6) + "\" y1=\"" + num(l.anchor) + "\" x2=\"" +
           num(kRight + 10) + "\" y2=\"" + num(l.y) + "\" stroke=\"" + colour +
           "\" stroke-width=\"1\"/>\n";
    svg += "<text x=\"" + num(kRight + 14) + "\" y=\"" + num(l.y + 4) + "\" fill=\"" + colour +
           "\" font-weight=\"bold\">" + escape(series[l.series].name) + "</text>\n";
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace blocklab::cli
