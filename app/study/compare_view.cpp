// 五種比較; see compare_view.h. The slide is laid out in its own 1920 x 1080 units: the screen
// scales it to fit, the PNG and SVG exports draw it as it is.
#include "compare_view.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <tuple>

#include "analysis/error_figures.h"
#include "analysis/real_text.h"
#include "app/i18n/language.h"
#include "figure_text.h"
#include "study/notices.h"
#include "study/pictures.h"
#include "study_texts.h"
#include "style.h"

namespace blocklab::app::study {
namespace {

using core::kBlock;

// Every slide and control text goes through this lookup under kStudyContext.
QString tr8(const char* s) { return ui_text(kStudyContext, s); }

QString kind_text(core::Kind kind) { return kind_name(static_cast<int>(kind)); }

// A mean magnitude to six significant digits.
QString mean_text(double v) { return QString::number(v, 'g', 6); }

// The slide's layout, in slide units.
constexpr double kMargin = 48.0;
// Only the codes mode starts its columns after this band; the mean maps and the table start at
// kMargin.
constexpr double kRowLabels = 120.0;  // the left band that names the rows of pictures
constexpr double kGap = 24.0;
constexpr double kTitleTop = 30.0;
constexpr double kColumnsTop = 120.0;
constexpr double kNameHeight = 44.0;
constexpr double kLineHeight = 36.0;
// The codes mode sizes its pictures to end above this line and draws its colour bar on it.
constexpr double kLegendTop = 930.0;
constexpr int kTitleSize = 34, kNameSize = 28, kTextSize = 24, kSmallSize = 21;
// The equal-rate target: bits per pixel.
constexpr double kTargetMin = 0.05, kTargetMax = 8.0, kTargetStep = 0.05, kTargetStart = 1.0;

// Pixel sizes, not point sizes, so text is measured in slide units like every other length here.
QFont sized(const QFont& base, int pixels, bool bold = false) {
  QFont f(base);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// The font of sized(base, pixels, bold), smaller where text would not fit width on device.
QFont fitted(const QFont& base, int pixels, const QString& text, double width, QPaintDevice* device,
             bool bold = false) {
  QFont f = sized(base, pixels, bold);
  // Measured on the painter's own device, since text widths can differ between the screen, the
  // image and the SVG generator.
  const double wide = QFontMetricsF(f, device).horizontalAdvance(text);
  // Shrinks in proportion, never below one pixel: 24-pixel text 300 units wide in a width of 200
  // becomes 24 * 200 / 300 = 16.
  if (wide > width) f.setPixelSize(std::max(1, static_cast<int>(pixels * width / wide)));
  return f;
}

// Column i of five between left and the right margin.
QRectF column(int i, double left, double top, double height) {
  // Five equal columns and four gaps: from left = kRowLabels on the 1920-wide slide each is (1920
  // - 120 - 48 - 96) / 5 = 331.2 wide, and column 4 ends at 1872, the right margin.
  const double width = (CompareView::kSlide.width() - left - kMargin - 4 * kGap) / 5.0;
  return {left + i * (width + kGap), top, width, height};
}

// The largest rectangle of size's shape inside box, centred.
QRectF fit(QSizeF size, const QRectF& box) {
  // An empty size gives an empty rectangle, which draw_picture then skips.
  if (size.isEmpty()) return {};
  // The smaller ratio keeps the whole picture inside: 512 x 384 in a 331.2 x 300 box scales by
  // about 0.647 to 331.2 x 248.4, centred with about 26 units above and below.
  const double scale = std::min(box.width() / size.width(), box.height() / size.height());
  const QSizeF s = size * scale;
  return {box.center() - QPointF(s.width(), s.height()) / 2.0, s};
}

// Draws a picture into target with sharp cells: scaled once, to the target's size.
void draw_picture(QPainter& p, const QImage& image, const QRectF& target) {
  if (image.isNull() || target.isEmpty()) return;
  const QSize size = target.size().toSize();
  // Nearest-neighbour scaling to the target's size keeps each cell a flat square instead of
  // blending it with its neighbours.
  p.drawImage(target.topLeft(), image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// A colour bar from heat_colour(0) at the left to heat_colour(1) at the right.
QImage heat_bar() {
  QImage bar(256, 1, QImage::Format_RGB32);
  for (int i = 0; i < 256; ++i) {
    // Column i takes heat_colour(i / 255), so column 0 shows the colour of 0 and column 255 that
    // of 1; draw_picture stretches the one-pixel row to the bar's height.
    const core::Rgb c = core::heat_colour(i / 255.0);
    bar.setPixel(i, 0, qRgb(c.r, c.g, c.b));
  }
  return bar;
}

// The mean maps: the area of map i, square.
QRectF map_rect(int i) {
  const QRectF col = column(i, kMargin, kColumnsTop + kNameHeight, 420.0);
  // Rounded down to a multiple of kBlock so each cell spans a whole number of units; for a block
  // of 8 in a 345.6-wide column, min(345.6, 420) = 345.6 gives 43 * 8 = 344.
  const double side = std::floor(std::min(col.width(), col.height()) / kBlock) * kBlock;
  return {col.center().x() - side / 2.0, col.top(), side, side};
}

constexpr double kMeansBarTop = 650.0, kBarHeight = 28.0;

// The sentence under the table: why the window's figures differ from the whole blocks' ones.
QString why_they_differ(const core::Uncoded& u, picture::Extent e) {
  // With no cell outside whole blocks the two sets of figures differ only in the PSNR peak, so the
  // sentence gets the ratio kPsnrPeak / kPeak255Squared in decibels.
  if (u.cells == 0)
    return tr8(text::kWhyWhole)
        .arg(figure_text(10.0 * std::log10(analysis::kPsnrPeak / analysis::kPeak255Squared), 3));
  // The uncoded rows run from the coded height to the window's last index: a window 250 high over
  // 8-row blocks codes 248 rows, leaving rows 248 to 249.
  const QString rows = tr8(text::kUncodedRows).arg(u.coded_height).arg(e.height - 1);
  const QString columns = tr8(text::kUncodedColumns).arg(u.coded_width).arg(e.width - 1);
  const bool cut_rows = u.coded_height < e.height, cut_columns = u.coded_width < e.width;
  // Both sides cut names both ranges; otherwise the rows text when rows are cut, else the columns
  // text.
  const QString where = cut_rows && cut_columns ? tr8(text::kUncodedBoth).arg(rows, columns)
                        : cut_rows              ? rows
                                                : columns;
  // The sentence also says whether the cells outside hold zeros or leftover output, and gives
  // u.window_psnr_ceiling to two decimals.
  return tr8(text::kWhyUncoded)
      .arg(QString::number(e.width), QString::number(e.height), where,
           tr8(u.output_zero ? text::kOutputZero : text::kOutputStale),
           figure_text(u.window_psnr_ceiling, 2));
}

// The screen's copy of the slide, scaled to fit; the cursor's point goes to the status line.
class SlidePane : public QWidget {
 public:
  explicit SlidePane(CompareView& view) : view_(view) {
    setObjectName(QStringLiteral("slide"));
    // Tracking lets moves without a pressed button reach mouseMoveEvent, so hovering over a mean
    // map reports its cell.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return CompareView::kSlide / 2; }
  QSize minimumSizeHint() const override { return CompareView::kSlide / 6; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Filling the whole widget first paints the bands left beside or above the fitted slide.
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Translate before scale, so the offset stays in widget pixels while slide units are
    // multiplied by scale().
    p.translate(offset());
    p.scale(scale(), scale());
    view_.paint_slide(p);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The inverse of paintEvent's transform turns widget pixels into slide units: in a 960 x 700
    // pane the scale is 0.5 and the offset (0, 80), so pixel (480, 350) is the slide's centre
    // (960, 540).
    emit view_.status(view_.point_text((event->position() - offset()) / scale()));
  }
  void leaveEvent(QEvent*) override { emit view_.status(QString()); }

 private:
  double scale() const {
    return std::min(width() / double(CompareView::kSlide.width()),
                    height() / double(CompareView::kSlide.height()));
  }
  QPointF offset() const {
    return (QPointF(width(), height()) -
            QPointF(CompareView::kSlide.width(), CompareView::kSlide.height()) * scale()) /
           2.0;
  }

  CompareView& view_;
};

}  // namespace

CompareView::CompareView(QWidget* parent) : StudyView(Png | Svg | Csv, parent) {
  mode_ = new QComboBox;
  // refresh casts this index straight to Mode and file_stem indexes its stems by the shown mode,
  // so this order, the Mode values and the stems must stay in step.
  mode_->addItems({tr8(text::kCompareEqualN), tr8(text::kCompareEqualRate),
                   tr8(text::kCompareMeans), tr8(text::kCompareWindow)});
  method_ = new QComboBox;
  // Each item carries its core::Method as data; show_codes reads that back rather than the index.
  method_->addItem(tr8(text::kRateByStep), static_cast<int>(core::Method::Quantise));
  method_->addItem(tr8(text::kRateByLargest), static_cast<int>(core::Method::Threshold));
  target_ = new QDoubleSpinBox;
  target_->setRange(kTargetMin, kTargetMax);
  target_->setSingleStep(kTargetStep);
  target_->setDecimals(2);
  target_->setValue(kTargetStart);
  target_->setSuffix(QLatin1Char(' ') + tr8(text::kBitsPerPixel));
  controls()->addWidget(new QLabel(tr8(text::kCompareShow)));
  controls()->addWidget(mode_);
  controls()->addWidget(new QLabel(tr8(text::kMethod)));
  controls()->addWidget(method_);
  controls()->addWidget(new QLabel(tr8(text::kTargetRate)));
  controls()->addWidget(target_);
  controls()->addStretch(1);
  // Any change of mode, method or target only emits changed; nothing here redraws the slide
  // directly.
  for (QComboBox* box : {mode_, method_})
    connect(box, &QComboBox::currentIndexChanged, this, &StudyView::changed);
  connect(target_, &QDoubleSpinBox::valueChanged, this, &StudyView::changed);
  slide_ = new SlidePane(*this);
  body()->addWidget(slide_, 1);
  update_controls();
}

bool CompareView::needs_families() const { return mode_->currentIndex() == EqualRate; }

// Named after shown_, the mode of the last refresh, so an export is named after what is drawn even
// if the box has moved since.
QString CompareView::file_stem() const {
  static const char* const stems[] = {"compare-equal-n", "compare-equal-rate", "coefficient-means",
                                      "window-figures"};
  return QString::fromLatin1(stems[shown_]);
}

void CompareView::update_controls() {
  const bool rate = mode_->currentIndex() == EqualRate;
  method_->setEnabled(rate);
  target_->setEnabled(rate);
}

// Empties every mode's data so only one mode's figures are held; can_export, figure_lines and
// write_csv choose by which containers are non-empty.
void CompareView::clear() {
  title_.clear();
  legend_.clear();
  message_.clear();
  panels_.clear();
  rows_.clear();
  means_.clear();
  scale_ = {};
  run_rows_.clear();
  table_.clear();
  full_scale_ = 0.0;
}

void CompareView::refresh(StudyModel& model) {
  // Clearing first matters: each show_* only appends, so leftovers of the last mode would
  // otherwise be drawn and exported.
  clear();
  shown_ = static_cast<Mode>(mode_->currentIndex());
  update_controls();
  // The form's kept count, used by the equal-N mask, the run figures and the CSV.
  keep_ = model.settings().keep;
  // Without whole blocks only a message is set, telling no picture apart from a picture too small
  // for one block.
  if (!model.has_blocks()) {
    message_ =
        tr8(model.pictures().source == GraySource::None ? text::kNoPicture : text::kNoWholeBlock);
  } else if (shown_ == Means) {
    show_means(model);
  } else if (shown_ == WindowFigures) {
    show_window_figures(model);
  } else {
    show_codes(model, shown_);
  }
  slide_->update();
}

// ---- the codes side by side -------------------------------------------------------------------

void CompareView::show_codes(StudyModel& model, Mode mode) {
  // At equal N every kind is coded with the same zonal_mask(keep_), so only the transform differs.
  if (mode == EqualN) {
    title_ = tr8(text::kSlideEqualN).arg(keep_);
    core::Coding zonal;
    zonal.mask = transform::zonal_mask(keep_);
    for (const core::Kind kind : core::kKinds) add_panel(model, kind, zonal, QString());
  } else {
    const auto method = static_cast<core::Method>(method_->currentData().toInt());
    const double target = target_->value();
    title_ = tr8(text::kSlideEqualRate).arg(figure_text(target, 2), method_->currentText());
    // Until the families exist only the title and a computing message are set; the message keeps
    // the body empty and every export off.
    if (!model.families()) {
      // The window refreshes every view that needs the families once they arrive.
      message_ = tr8(text::kComputing);
      return;
    }
    for (const core::Kind kind : core::kKinds) {
      const auto point = core::nearest_rate(model.families()->rd, kind, method, target);
      // Without a point the kind still gets a column holding its name and the no-setting text, but
      // no code, pictures or rd row, so the CSV has no line for it.
      if (!point) {
        Panel missing;
        missing.kind = kind;
        missing.setting = tr8(text::kNoSetting);
        panels_.push_back(std::move(missing));
        continue;
      }
      const QString setting =
          tr8(method == core::Method::Threshold ? text::kSettingK : text::kSettingStep)
              .arg(QString::number(point->setting));
      add_panel(model, kind, core::coding_of(*point), setting);
    }
  }
  // Run only once every panel exists, since the error pictures share one scale over all of them.
  draw_errors(model);
  const picture::Extent e = model.extent();
  // The legend gives that scale and the whole-block area: a 250 x 200 window over 8-point blocks
  // gives 248 x 200.
  legend_ = tr8(text::kErrorLegend)
                .arg(QString::fromStdString(core::heat_scale_text(full_scale_)))
                .arg(e.width / kBlock * kBlock)
                .arg(e.height / kBlock * kBlock);
  const QString few = QString::fromStdString(core::few_blocks_notice(model.whole_blocks()));
  if (!few.isEmpty()) legend_ += QLatin1Char(' ') + few;
}

void CompareView::add_panel(StudyModel& model, core::Kind kind, const core::Coding& coding,
                            QString setting) {
  // The code and its figures over whole blocks only: Run's own figures are the table's.
  auto code = std::make_shared<const core::Coded>(
      core::code_blocks(model.coefficients(kind), model.kernels(kind), coding));
  Panel panel;
  panel.kind = kind;
  panel.setting = std::move(setting);
  panel.coded = true;
  // Rate and distortion come from this very decode, so the caption matches the picture shown.
  panel.rate = core::rate_of(*code);
  panel.distortion = core::distortion_of(model.input(), code->output.view(), false);
  panel.rebuilt = gray_image(code->output.view());
  // Moved only after the rate, distortion and picture have been read through it.
  panel.code = std::move(code);
  panels_.push_back(std::move(panel));
  core::RdPoint row;
  row.kind = kind;
  row.method = coding.method;
  row.quantiser = coding.quantiser;
  // The setting recorded is the one the method turns: keep_ for a mask, the K for the threshold,
  // the step otherwise.
  row.setting = coding.method == core::Method::Mask        ? keep_
                : coding.method == core::Method::Threshold ? coding.largest
                                                           : coding.step;
  // Read back through panels_ because panel itself has been moved from.
  row.rate = panels_.back().rate;
  row.distortion = panels_.back().distortion;
  rows_.push_back(std::move(row));
}

// The five |error| pictures on one scale: the largest |error| of the five.
void CompareView::draw_errors(StudyModel& model) {
  const picture::ConstMatrixView in = model.input();
  // Two passes: first the largest |error| over every coded panel, then each map drawn against that
  // one maximum, so a colour means the same error in every column.
  full_scale_ = 0.0;
  for (const Panel& p : panels_)
    if (p.coded)
      full_scale_ = std::max(full_scale_, core::largest_error(in, p.code->output.view()));
  for (Panel& p : panels_)
    if (p.coded) p.error = to_qimage(core::error_heat_map(in, p.code->output.view(), full_scale_));
}

// A panel's caption: the setting it got (at equal rate), its rate, its PSNR.
QStringList CompareView::caption(const Panel& panel) {
  QStringList lines;
  // At most three lines, the room paint_codes leaves under the pictures; at equal N the setting is
  // empty, and a panel without a code shows only its setting.
  if (!panel.setting.isEmpty()) lines << panel.setting;
  if (panel.coded)
    lines << tr8(text::kCaptionRate).arg(figure_text(panel.rate.bits_per_pixel, 3))
          << tr8(text::kCaptionPsnr).arg(figure_text(panel.distortion.psnr, 2));
  return lines;
}

void CompareView::paint_codes(QPainter& p) const {
  const double top = kColumnsTop + kNameHeight;
  const double captions = 3 * kLineHeight;  // the setting, the rate, the PSNR
  // The pictures as wide as a column where the slide is tall enough, the captions right under.
  double aspect = 0.75;
  // The last panel with a picture sets the shape; 0.75 is used when none has one.
  for (const Panel& panel : panels_)
    if (!panel.rebuilt.isNull()) aspect = double(panel.rebuilt.height()) / panel.rebuilt.width();
  // The smaller of half the room for two rows and a column's width times the aspect: with the top
  // at 164, (930 - 164 - 108 - 72) / 2 = 293 against 331.2 * 0.75 = 248.4 for a 4:3 picture, so
  // 248.4.
  const double picture_height = std::min((kLegendTop - top - captions - 3 * kGap) / 2.0,
                                         column(0, kRowLabels, top, 0).width() * aspect);
  // The rows' names, each made to fit the band left of the pictures.
  const double band = kRowLabels - kMargin - kGap / 4;
  const QString rows[] = {tr8(text::kRowRebuilt), tr8(text::kRowError)};
  for (int r = 0; r < 2; ++r) {
    // The band is 120 - 48 - 6 = 66 units wide, so longer row names are shrunk by fitted.
    p.setFont(fitted(font(), kTextSize, rows[r], band, p.device()));
    p.drawText(QRectF(kMargin, top + r * (picture_height + kGap), band, picture_height),
               Qt::AlignLeft | Qt::AlignVCenter, rows[r]);
  }
  for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
    const Panel& panel = panels_[i];
    const QRectF col = column(i, kRowLabels, kColumnsTop, kLegendTop - kColumnsTop);
    p.setFont(sized(font(), kNameSize, true));
    p.setPen(kind_colour(static_cast<int>(panel.kind)).darker(130));
    p.drawText(QRectF(col.left(), col.top(), col.width(), kNameHeight), Qt::AlignCenter,
               kind_text(panel.kind));
    p.setPen(Qt::black);
    // The rebuilt picture in the first row, the error map one gap below; fit keeps each picture's
    // shape.
    const QRectF rebuilt =
        fit(panel.rebuilt.size(), {col.left(), top, col.width(), picture_height});
    draw_picture(p, panel.rebuilt, rebuilt);
    const QRectF error = fit(
        panel.error.size(), {col.left(), top + picture_height + kGap, col.width(), picture_height});
    draw_picture(p, panel.error, error);
    p.setFont(sized(font(), kTextSize));
    // Captions start 8 units under the error row; TextDontClip lets a long caption run past its
    // box rather than be cut.
    p.drawText(QRectF(col.left(), top + 2 * picture_height + kGap + 8, col.width(), captions),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
               caption(panel).join(QLatin1Char('\n')));
  }
  // With no panels there is no scale to show, so the bar and legend are left out.
  if (panels_.empty()) return;
  // The bar runs from zero error at its left to full_scale_ at its right, labelled at both ends.
  const QRectF bar(kRowLabels, kLegendTop, 600.0, kBarHeight);
  draw_picture(p, heat_bar(), bar);
  p.setFont(sized(font(), kSmallSize));
  p.drawText(QRectF(bar.left() - 60, bar.top(), 52, bar.height()),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  p.drawText(QRectF(bar.right() + 8, bar.top(), 200, bar.height()),
             Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(core::heat_scale_text(full_scale_)));
  paint_note(p, legend_,
             {kMargin, bar.bottom() + 12, kSlide.width() - 2 * kMargin,
              kSlide.height() - bar.bottom() - 12});
}

// ---- the mean maps ----------------------------------------------------------------------------

void CompareView::show_means(StudyModel& model) {
  // One map per kind in core::kKinds order; map_rect and point_text find a map by this position.
  for (const core::Kind kind : core::kKinds)
    means_.push_back(core::mean_magnitudes(model.coefficients(kind)));
  // One log scale over all maps, so a colour stands for the same magnitude in each.
  scale_ = core::shared_log_scale(means_);
  title_ = tr8(text::kSlideMeans).arg(model.whole_blocks());
  legend_ = tr8(text::kMeansLegend).arg(mean_text(scale_.low), mean_text(scale_.high));
}

const core::MeanMagnitudes* CompareView::means(core::Kind kind) const {
  for (const core::MeanMagnitudes& m : means_)
    if (m.kind == kind) return &m;
  return nullptr;
}

void CompareView::paint_means(QPainter& p) const {
  for (int i = 0; i < static_cast<int>(means_.size()); ++i) {
    const core::MeanMagnitudes& m = means_[i];
    const QRectF map = map_rect(i);
    p.setFont(sized(font(), kNameSize, true));
    p.setPen(kind_colour(static_cast<int>(m.kind)).darker(130));
    p.drawText(QRectF(map.left() - kGap, kColumnsTop, map.width() + 2 * kGap, kNameHeight),
               Qt::AlignCenter, kind_text(m.kind));
    const double cell = map.width() / kBlock;
    for (int pos = 0; pos < core::kCoefficients; ++pos) {
      const core::Rgb c = core::heat_colour(core::log_position(scale_, m.mean[pos]));
      // Position pos goes to column pos / kBlock and row pos % kBlock, so kBlock s + t lands at
      // column s, row t, the index point_text reads back.
      p.fillRect(
          QRectF(map.left() + (pos / kBlock) * cell, map.top() + (pos % kBlock) * cell, cell, cell),
          QColor(c.r, c.g, c.b));
    }
    p.setPen(QPen(Qt::white, 1.0));
    // kBlock + 1 white lines each way outline every cell, the outer edges included.
    for (int k = 0; k <= kBlock; ++k) {
      p.drawLine(QPointF(map.left() + k * cell, map.top()),
                 QPointF(map.left() + k * cell, map.bottom()));
      p.drawLine(QPointF(map.left(), map.top() + k * cell),
                 QPointF(map.right(), map.top() + k * cell));
    }
    p.setPen(Qt::black);
    p.setFont(sized(font(), kTextSize));
    p.drawText(QRectF(map.left() - kGap, map.bottom() + 8, map.width() + 2 * kGap, kLineHeight),
               Qt::AlignCenter, tr8(text::kMeanDc).arg(mean_text(m.mean[0])));
  }
  // The bar and ticks need a defined shared scale; without one only the maps are drawn.
  if (means_.empty() || !scale_.defined()) return;
  // The colour bar, with a tick at every power of ten on it.
  const QRectF bar(kMargin + 60, kMeansBarTop, kSlide.width() - 2 * kMargin - 120, kBarHeight);
  draw_picture(p, heat_bar(), bar);
  p.setFont(sized(font(), kSmallSize));
  // A tick at each integer power of ten inside the scale: low 0.3 and high 2000 give exponents 0
  // to 3, ticks at 1, 10, 100 and 1000.
  for (int e = static_cast<int>(std::ceil(std::log10(scale_.low)));
       e <= static_cast<int>(std::floor(std::log10(scale_.high))); ++e) {
    const double x = bar.left() + bar.width() * core::log_position(scale_, std::pow(10.0, e));
    p.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + 8));
    p.drawText(QRectF(x - 80, bar.bottom() + 10, 160, kLineHeight), Qt::AlignHCenter | Qt::AlignTop,
               mean_text(std::pow(10.0, e)));
  }
  // The note starts 60 below the bar to clear the tick labels, which reach 46 below it.
  paint_note(p, legend_,
             {kMargin, bar.bottom() + 60, kSlide.width() - 2 * kMargin,
              kSlide.height() - bar.bottom() - 60});
}

QString CompareView::point_text(QPointF at) const {
  if (shown_ != Means) return {};
  for (int i = 0; i < static_cast<int>(means_.size()); ++i) {
    const QRectF map = map_rect(i);
    if (!map.contains(at)) continue;
    const double cell = map.width() / kBlock;
    // contains includes the right and bottom edges, where the division gives kBlock, so the clamp
    // keeps s and t in 0 to kBlock - 1; with the map's left at 100 and cells of 43, x = 190 gives
    // s = 2.
    const int s = std::clamp(static_cast<int>((at.x() - map.left()) / cell), 0, kBlock - 1);
    const int t = std::clamp(static_cast<int>((at.y() - map.top()) / cell), 0, kBlock - 1);
    return tr8(text::kMeanHover)
        .arg(kind_text(means_[i].kind))
        .arg(s)
        .arg(t)
        .arg(mean_text(means_[i].mean[kBlock * s + t]));
  }
  return {};
}

// ---- the main window's figures ----------------------------------------------------------------

void CompareView::show_window_figures(StudyModel& model) {
  const picture::ConstMatrixView in = model.input();
  const picture::Extent e = model.extent();
  // Output_Matrix as it stands: Run leaves its cells outside whole blocks as they are.
  picture::DynamicMatrix zero;
  picture::ConstMatrixView outside;
  // zero is declared outside this branch so that, with no output, the view into it stays valid
  // through run_figures and uncoded_part below.
  if (model.pictures().output) {
    outside = picture::view(*model.pictures().output, e);
  } else {
    zero = picture::DynamicMatrix(e.width, e.height);
    outside = zero.view();
  }
  // The lambda hands run_figures each kind's coefficients by reference from the model.
  run_rows_ = core::run_figures(
      in, outside, keep_,
      [&](core::Kind kind) -> const core::BlockCoefficients& { return model.coefficients(kind); });
  title_ = tr8(text::kSlideWindow).arg(keep_);
  const int coded_w = e.width / kBlock * kBlock, coded_h = e.height / kBlock * kBlock;
  // Row 0 holds the two group titles and row 1 the column headers; paint_table needs both and
  // figure_lines skips both.
  table_.push_back({QString(), tr8(text::kTableWindowGroup).arg(e.width).arg(e.height),
                    tr8(text::kTableBlockGroup).arg(coded_w).arg(coded_h)});
  table_.push_back({tr8(text::kTableTransform), QStringLiteral("SUM ERROR"),
                    tr8(text::kTableWindowPsnr), QStringLiteral("SNR"), tr8(text::kTableBlockMse),
                    tr8(text::kTableBlockPsnr), tr8(text::kTableUncodedShare)});
  // 0 leaves every data row plain: paint_table never compares row 0 against form_row_.
  form_row_ = 0;
  for (const core::RunFigures& row : run_rows_) {
    if (row.kind == model.settings().kind) form_row_ = static_cast<int>(table_.size());
    const core::Distortion& d = row.distortion;
    QStringList cells{kind_text(row.kind)};
    // Without window figures the first cell takes the reason text and two blanks keep later
    // columns aligned.
    if (d.window)
      cells << logged_text(d.window->sum_error) << logged_text(d.window->psnr)
            << logged_text(d.window->snr);
    else
      cells << QString::fromStdString(d.window_error) << QString() << QString();
    // A NaN share reads as undefined; otherwise 0.0312 becomes 3.12 per cent, printed to one
    // decimal.
    cells << figure_text(d.mse, 3) << figure_text(d.psnr, 2)
          << (std::isnan(row.uncoded_share) ? tr8(text::kUndefined)
                                            : figure_text(100.0 * row.uncoded_share, 1) + u'%');
    table_.push_back(cells);
  }
  legend_ = why_they_differ(core::uncoded_part(in, outside), e);
}

void CompareView::paint_table(QPainter& p) const {
  if (table_.size() < 2) return;
  // The widths add up to 1824, the 1920-wide slide less two margins.
  constexpr double widths[] = {190, 300, 300, 300, 250, 250, 234};
  constexpr double kRow = 58.0, kTop = 150.0;
  const auto left_of = [&](int column) {
    double x = kMargin;
    for (int c = 0; c < column; ++c) x += widths[c];
    return x;
  };
  // The two groups over their columns: the window's three, the whole blocks' two (and the share).
  for (const auto& [group, from, to] : {std::tuple{1, 1, 4}, std::tuple{2, 4, 7}}) {
    const QRectF over(left_of(from), kTop, left_of(to) - left_of(from), kRow);
    p.setFont(fitted(font(), kTextSize, table_[0].value(group), over.width(), p.device(), true));
    p.drawText(over, Qt::AlignCenter, table_[0].value(group));
  }
  for (std::size_t r = 1; r < table_.size(); ++r) {
    const double y = kTop + r * kRow;
    // Even rows, the first, third and later data rows, are shaded for reading across.
    if (r % 2 == 0)
      p.fillRect(QRectF(kMargin, y, left_of(7) - kMargin, kRow), QColor(240, 240, 240));
    // The header, and the row of the transform the main window has chosen, in bold.
    const bool bold = r == 1 || static_cast<int>(r) == form_row_;
    // At most seven cells, as many as widths has; the kind's name is left-aligned, figures
    // right-aligned.
    for (int c = 0; c < table_[r].size() && c < 7; ++c) {
      const QRectF cell(left_of(c) + 8, y, widths[c] - 16, kRow);
      p.setFont(fitted(font(), kTextSize, table_[r][c], cell.width(), p.device(), bold));
      p.drawText(cell, (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, table_[r][c]);
    }
  }
  p.setPen(QPen(Qt::black, 2.0));
  // A heavy rule under the headers and a vertical one between the window's columns and the whole
  // blocks' columns, over the full table height.
  p.drawLine(QPointF(kMargin, kTop + 2 * kRow), QPointF(left_of(7), kTop + 2 * kRow));
  p.drawLine(QPointF(left_of(4), kTop), QPointF(left_of(4), kTop + table_.size() * kRow));
  p.setPen(Qt::black);
  const double below = kTop + table_.size() * kRow + 40;
  p.setFont(sized(font(), kNameSize));
  p.drawText(QRectF(kMargin, below, kSlide.width() - 2 * kMargin, kSlide.height() - below),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, legend_);
}

// ---- the slide --------------------------------------------------------------------------------

void CompareView::paint_note(QPainter& p, const QString& note, QRectF box) const {
  p.setFont(sized(font(), kSmallSize));
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note);
}

void CompareView::paint_slide(QPainter& p) const {
  // The white ground is painted here too, so every target, the SVG included, gets one.
  p.fillRect(QRect(QPoint(0, 0), kSlide), Qt::white);
  p.setPen(Qt::black);
  const QRectF title(kMargin, kTitleTop, kSlide.width() - 2 * kMargin, 60);
  p.setFont(fitted(font(), kTitleSize, title_, title.width(), p.device(), true));
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, title_);
  // A message replaces the body, centred on the whole slide under the title already drawn.
  if (!message_.isEmpty()) {
    p.setFont(sized(font(), kNameSize));
    p.drawText(QRectF(QPointF(0, 0), QSizeF(kSlide)), Qt::AlignCenter, message_);
    return;
  }
  switch (shown_) {
    case EqualN:
    case EqualRate:
      paint_codes(p);
      break;
    case Means:
      paint_means(p);
      break;
    case WindowFigures:
      paint_table(p);
      break;
  }
}

QStringList CompareView::figure_lines() const {
  QStringList out;
  // One line per panel, map or data row; after clear only one of these groups holds anything.
  for (const Panel& panel : panels_)
    out << (QStringList{kind_text(panel.kind)} + caption(panel)).join(tr8(text::kPartGap));
  for (const core::MeanMagnitudes& m : means_)
    out << kind_text(m.kind) + tr8(text::kPartGap) + tr8(text::kMeanDc).arg(mean_text(m.mean[0]));
  for (std::size_t r = 2; r < table_.size(); ++r) out << table_[r].join(tr8(text::kPartGap));
  if (!legend_.isEmpty()) out << legend_;
  if (!message_.isEmpty()) out << message_;
  return out;
}

// ---- exports ----------------------------------------------------------------------------------

bool CompareView::can_export(Export kind) const {
  if (!message_.isEmpty()) return false;
  const bool shown = !panels_.empty() || !means_.empty() || !table_.empty();
  // CSV needs data rows, the pictures only something drawn: at equal rate with no point for any
  // kind, panels_ holds captions but rows_ is empty, so PNG and SVG work and CSV does not.
  return kind == Csv ? !rows_.empty() || !means_.empty() || !run_rows_.empty() : shown;
}

bool CompareView::write_png(const QString& path) const {
  // Drawn at the slide's own size, one pixel per unit, with no scaling.
  QImage image(kSlide, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter lives in its own scope so it has finished with the image before save reads it.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint_slide(p);
  }
  return image.save(path, "PNG");
}

bool CompareView::write_svg(const QString& path) const {
  QSvgGenerator svg;
  svg.setFileName(path);
  // Size and view box both equal the slide, so one slide unit is one SVG user unit.
  svg.setSize(kSlide);
  svg.setViewBox(QRect(QPoint(0, 0), kSlide));
  svg.setResolution(96);
  // The generator writes the title as it is: XML's own characters escaped here.
  svg.setTitle(title_.toHtmlEscaped());
  QPainter p;
  if (!p.begin(&svg)) return false;
  p.setRenderHint(QPainter::Antialiasing);
  paint_slide(p);
  // Success needs the painter to end cleanly and the file to exist afterwards.
  return p.end() && QFileInfo::exists(path);
}

bool CompareView::write_csv(const QString& path) const {
  return write_text_file(path, [&](std::ostream& out) {
    // Exactly one table is written: the means if present, else the run figures with keep_, else
    // the rate-distortion rows.
    if (!means_.empty())
      core::write_mean_csv(out, means_);
    else if (!run_rows_.empty())
      core::write_run_figures_csv(out, run_rows_, keep_);
    else
      core::write_rd_csv(out, rows_);
  });
}

}  // namespace blocklab::app::study
