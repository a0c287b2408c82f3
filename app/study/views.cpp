// The seven views; see views.h. Each refresh reads the model's cached results, so only what a
// change touches is computed again.
#include "views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <sstream>

#include "analysis/real_text.h"
#include "app/i18n/language.h"
#include "chart_pane.h"
#include "figure_text.h"
#include "image_pane.h"
#include "picture_view.h"
#include "study/notices.h"
#include "study_texts.h"
#include "style.h"

namespace blocklab::app::study {
namespace {

using core::kBlock;
using core::kCoefficients;

// Every text in these views is looked up in the study context by its UTF-8 key, so the shown
// language follows the application's choice.
QString tr8(const char* s) { return ui_text(kStudyContext, s); }

QString kind_text(core::Kind kind) { return kind_name(static_cast<int>(kind)); }

// Integer division drops any partial block at the right and bottom edges. With 8-sample blocks, a
// 100 x 70 picture gives 12 across and 8 down, so the text reads 96 x 64 and 96 blocks.
QString whole_blocks_text(picture::Extent e) {
  const int across = e.width / kBlock, down = e.height / kBlock;
  return tr8(text::kWholeBlocks).arg(kBlock * across).arg(kBlock * down).arg(across * down);
}

// A code's figures on one line: the rate of its symbols and the distortion of their decode, over
// whole blocks; a figure that is not defined says why.
QString code_line(const QString& label, const core::Rate& rate, const core::Distortion& d,
                  picture::Extent e) {
  // The figures are rounded for display only: bits per pixel to 3 places, nonzero symbols per
  // block to 2, MSE to 3 and PSNR to 2.
  QString s = tr8(text::kCodeLine)
                  .arg(label, figure_text(rate.bits_per_pixel, 3), tr8(text::kBitsPerPixel),
                       figure_text(rate.nonzero_per_block, 2), tr8(text::kNonzeroSymbols),
                       tr8(text::kDecodedFigures), whole_blocks_text(e), figure_text(d.mse, 3),
                       figure_text(d.psnr, 2));
  // Without a whole block the rate has nothing to average over. The figures are still printed, and
  // a note saying why they are undefined follows them.
  if (rate.blocks == 0)
    s += tr8(text::kUndefinedBecause).arg(tr8(text::kUndefined), tr8(text::kNoWholeBlock));
  return s;
}

// Run's whole-block figures of its own (unrounded) output.
QString run_block_line(const core::Distortion& d, picture::Extent e) {
  // These are the same distortion figures that run_window_line prints, but measured over whole
  // blocks only, so they compare with the code lines built by code_line.
  return tr8(text::kRunBlockLine)
      .arg(tr8(text::kRunFigures), whole_blocks_text(e), figure_text(d.mse, 3),
           figure_text(d.psnr, 2));
}

// Run's own figures over the window's whole extent, as Analyse logs them.
QString run_window_line(const core::Distortion& d, picture::Extent e) {
  // A width or height that is not a multiple of the block size means the window includes partial
  // blocks, and the line says so. When both divide evenly the placeholder gets an empty string.
  const bool whole = e.width % kBlock == 0 && e.height % kBlock == 0;
  QString s = tr8(text::kRunWindowLine)
                  .arg(tr8(text::kRunFigures))
                  .arg(e.width)
                  .arg(e.height)
                  .arg(whole ? QString() : tr8(text::kWithPartBlocks));
  // The window figures are optional. When they are missing, the stored window_error text explains
  // why they are undefined in place of the sum of errors, PSNR and SNR.
  if (d.window)
    s += tr8(text::kWindowFigures)
             .arg(logged_text(d.window->sum_error), logged_text(d.window->psnr),
                  logged_text(d.window->snr));
  else
    s += tr8(text::kWithNote).arg(tr8(text::kUndefined), QString::fromStdString(d.window_error));
  if (d.log10_notice) s += tr8(text::kLog10Notice);
  return s;
}

// The notice for rates over few blocks, or "" when they are enough.
QString few_blocks(const StudyModel& model) {
  // The threshold that counts as few blocks is kept in core; an empty string there comes back as
  // an empty QString here, which lines() then drops.
  return QString::fromStdString(core::few_blocks_notice(model.whole_blocks()));
}

// Empty parts, such as an absent few-blocks notice, are removed before joining, so no blank line
// shows between figures.
QString lines(QStringList parts) {
  parts.removeAll(QString());
  return parts.join(QLatin1Char('\n'));
}

// The rows are written by core's CSV writer. The result is false when the file cannot be opened or
// the stream fails.
bool write_rd_rows(const QString& path, const std::vector<core::RdPoint>& rows) {
  return write_text_file(path, [&](std::ostream& out) { core::write_rd_csv(out, rows); });
}

// Pictures side by side with their captions above, each enlarged by a whole factor.
QImage side_by_side(const std::vector<std::pair<QString, QImage>>& parts, int factor,
                    const QFont& font) {
  // The canvas is as wide as every scaled image plus a 12-pixel gap before, between and after
  // them, and as tall as the tallest one plus a caption strip and a gap above and below. For two
  // 64 x 48 images at factor 1, the width is 12 + 76 + 76 = 164.
  constexpr int kGap = 12;
  const QFontMetrics metrics(font);
  const int caption = metrics.height() + 4;
  int width = kGap, height = 0;
  for (const auto& [name, image] : parts) {
    width += image.width() * factor + kGap;
    height = std::max(height, image.height() * factor);
  }
  QImage out(width, height + caption + 2 * kGap, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.setFont(font);
  p.setPen(Qt::black);
  int x = kGap;
  // Each caption is centred over its own image's width. Images are top-aligned under the caption
  // strip, so a shorter one leaves white below it.
  for (const auto& [name, image] : parts) {
    const int w = image.width() * factor;
    p.drawText(QRect(x, kGap, w, caption), Qt::AlignHCenter | Qt::AlignTop, name);
    p.drawImage(QRect(x, kGap + caption, w, image.height() * factor), image);
    x += w + kGap;
  }
  return out;
}

// Every pane gets stretch 1, so the row shares its width equally among them.
QHBoxLayout* pane_row(std::initializer_list<QWidget*> panes) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : panes) row->addWidget(w, 1);
  return row;
}

// The figures can be selected with the mouse so they can be copied; word wrap keeps long lines
// within the view's width.
QLabel* figures_label() {
  auto* label = new QLabel;
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The file is opened in binary mode with truncation, so an old longer file leaves no tail and
// newlines are not translated. A file that cannot be opened returns false before the writer runs.
// The final stream state reports a failure that happens during writing or flushing.
bool write_text_file(const QString& path, const std::function<void(std::ostream&)>& write) {
  std::ofstream out(local_path(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  write(out);
  out.flush();
  return static_cast<bool>(out);
}

QString code_figures_line(const QString& label, const core::Rate& rate, const core::Distortion& d,
                          picture::Extent e) {
  return code_line(label, rate, d, e);
}
QString run_figures_line(const core::Distortion& d, picture::Extent e) {
  return run_window_line(d, e);
}
QString few_blocks_line(const StudyModel& model) { return few_blocks(model); }
QImage export_side_by_side(const std::vector<std::pair<QString, QImage>>& parts,
                           const QFont& font) {
  return side_by_side(parts, 1, font);
}
// Shown pictures are returned unchanged when they are null or already at least 240 high. Shorter
// ones are enlarged by the whole factor ceil(240 / height); a 100-high picture gets factor (240 +
// 99) / 100 = 3 and becomes 300 high. FastTransformation keeps each sample a sharp square.
QImage export_scaled(const QImage& picture) {
  constexpr int kLeast = 240;  // pixels high, so that a small picture reads beside its tables
  if (picture.isNull() || picture.height() >= kLeast) return picture;
  const int factor = (kLeast + picture.height() - 1) / picture.height();
  return picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// ---- the common frame -------------------------------------------------------------------------

StudyView::StudyView(int exports, QWidget* parent) : QWidget(parent), exports_(exports) {
  // Every view has the same frame: its own controls in a row at the top, its body taking all spare
  // height, and a row of export buttons at the bottom, pushed right by a stretch.
  auto* layout = new QVBoxLayout(this);
  controls_ = new QHBoxLayout;
  body_ = new QVBoxLayout;
  layout->addLayout(controls_);
  layout->addLayout(body_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // Only the kinds whose bit is set in exports get a button. A button's slot i stays tied to kind
  // i, which export_button relies on.
  const std::pair<Export, const char*> kinds[] = {
      {Png, text::kExportPng}, {Svg, text::kExportSvg}, {Csv, text::kExportCsv}};
  for (int i = 0; i < 3; ++i) {
    if (!(exports & kinds[i].first)) continue;
    auto* button = new QToolButton;
    button->setText(tr8(kinds[i].second));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const int kind = kinds[i].first;
    // The kind is captured by value, so each button emits its own Export bit when clicked.
    connect(button, &QToolButton::clicked, this, [this, kind] { emit export_requested(kind); });
    row->addWidget(button);
    buttons_[i] = button;
  }
  layout->addLayout(row);
}

// Buttons that were never made are skipped. The others are enabled by what the view can export
// now, so this must be called again after each refresh.
void StudyView::update_export_buttons() {
  for (const Export kind : {Png, Svg, Csv})
    if (QToolButton* b = export_button(kind)) b->setEnabled(can_export(kind));
}

// Png maps to slot 0, Svg to slot 1, and every other value to slot 2, matching the order in which
// the constructor filled buttons_.
QToolButton* StudyView::export_button(Export kind) const {
  return buttons_[kind == Png ? 0 : kind == Svg ? 1 : 2];
}

// ---- 差異圖 -----------------------------------------------------------------------------------

DifferenceView::DifferenceView(QWidget* parent) : StudyView(Png | Csv, parent) {
  // The style indexes are used by enable_controls and show_difference: 0 is gray, 1 is diverging
  // and 2 is the absolute heat map.
  style_ = new QComboBox;
  style_->addItems({tr8(text::kGrayDifference), tr8(text::kDiverging), tr8(text::kAbsoluteHeat)});
  gain_ = new QComboBox;
  // Each item carries its gain as item data, which show_difference reads. Index 1, the second gain
  // in core::kGains, is the starting choice.
  for (int g : core::kGains) gain_->addItem(QStringLiteral("×%1").arg(g), g);
  gain_->setCurrentIndex(1);
  controls()->addWidget(new QLabel(tr8(text::kShow)));
  controls()->addWidget(style_);
  controls()->addWidget(new QLabel(tr8(text::kGain)));
  controls()->addWidget(gain_);
  scale_ = new QComboBox;
  scale_->addItems({tr8(text::kOwnScale), tr8(text::kSharedScale)});
  controls()->addWidget(new QLabel(tr8(text::kHeatScale)));
  controls()->addWidget(scale_);
  controls()->addStretch(1);
  // A change to any of the three controls emits the view's changed signal instead of redrawing
  // here.
  connect(style_, &QComboBox::currentIndexChanged, this, &StudyView::changed);
  connect(gain_, &QComboBox::currentIndexChanged, this, &StudyView::changed);
  connect(scale_, &QComboBox::currentIndexChanged, this, &StudyView::changed);

  input_ = new ImagePane(tr8(text::kInput));
  output_ = new ImagePane(tr8(text::kRunOutput));
  difference_ = new ImagePane(tr8(text::kDifference));
  body()->addLayout(pane_row({input_, output_, difference_}), 1);
  note_ = new QLabel;
  legend_ = new QLabel;
  legend_->setWordWrap(true);
  figures_ = figures_label();
  body()->addWidget(legend_);
  body()->addWidget(note_);
  body()->addWidget(figures_);
}

QString DifferenceView::figures_text() const { return figures_->text(); }

// row_ is emptied first, so a refresh that finds no blocks, or a mode other than round trip,
// leaves no data row and the CSV button is disabled.
void DifferenceView::refresh(StudyModel& model) {
  row_.clear();
  const FormSettings& s = model.settings();
  // Only Transform and None modes get a note. Any other mode leaves the label empty and hidden.
  note_->setText(s.mode == transform::Mode::Transform ? tr8(text::kModeTransform)
                 : s.mode == transform::Mode::None    ? tr8(text::kModeNone)
                                                      : QString());
  note_->setVisible(!note_->text().isEmpty());
  // With no whole block the panes are cleared. The message tells "no picture at all" apart from "a
  // picture smaller than one block".
  if (!model.has_blocks()) {
    for (ImagePane* p : {input_, output_, difference_}) p->set_image({});
    figures_->setText(
        tr8(model.pictures().source == GraySource::None ? text::kNoPicture : text::kNoWholeBlock));
    return;
  }
  // The controls are enabled before drawing because show_heat_map reads scale_->isEnabled() to
  // decide between its own and the shared scale.
  enable_controls(model);
  const picture::ConstMatrixView in = model.input(), out = model.run_output();
  input_->set_image(gray_image(in));
  output_->set_image(gray_image(out));
  show_difference(model, in, out);
  show_figures(model, in, out);
}

// The gain is the difference pictures'; the scale the heat map's, shared only by round trips,
// whose five transforms' outputs compare.
void DifferenceView::enable_controls(const StudyModel& model) {
  // The gain has no effect on the heat map, and a shared scale only makes sense in a round trip,
  // where the five transforms' outputs are comparable.
  const bool heat = style_->currentIndex() == 2;
  gain_->setEnabled(!heat);
  scale_->setEnabled(heat && model.settings().mode == transform::Mode::Roundtrip);
}

void DifferenceView::show_difference(StudyModel& model, picture::ConstMatrixView in,
                                     picture::ConstMatrixView out) {
  // The gain comes from the item data, not from the index.
  const int gain = gain_->currentData().toInt();
  switch (style_->currentIndex()) {
    case 1:
      difference_->set_image(
          to_qimage(core::difference_picture(in, out, gain, core::DifferenceStyle::Diverging)));
      // The legend gives the difference that reaches full swing: with gain 4, ±127 / 4 = 31.75
      // grey levels for diverging, and 128 / 4 = 32 for gray below.
      legend_->setText(tr8(text::kLegendDiverging).arg(figure_text(127.0 / gain, 2)));
      break;
    case 2:
      show_heat_map(model, in, out);
      break;
    default:
      difference_->set_image(
          to_qimage(core::difference_picture(in, out, gain, core::DifferenceStyle::Gray)));
      legend_->setText(tr8(text::kLegendGray).arg(figure_text(128.0 / gain, 2)));
  }
}

// The absolute error on the heat map's colours with its colour bar below, scaled to this picture's
// largest error or to the largest of the five transforms' round trips at the same N.
void DifferenceView::show_heat_map(StudyModel& model, picture::ConstMatrixView in,
                                   picture::ConstMatrixView out) {
  // The shared scale is used only when the control is enabled, which means heat map in round trip,
  // and the user has chosen it. Otherwise this output's own largest error sets the scale.
  const bool shared = scale_->isEnabled() && scale_->currentIndex() == 1;
  // The shared scale is taken from the five transforms' round trips at the form's N, using the
  // model's cached coefficients. The same full value colours both the map and the colour bar under
  // it.
  const double full =
      shared ? core::shared_heat_scale(in, model.settings().keep,
                                       [&](core::Kind k) -> const core::BlockCoefficients& {
                                         return model.coefficients(k);
                                       })
             : core::largest_error(in, out);
  difference_->set_image(
      to_qimage(core::with_heat_scale(core::error_heat_map(in, out, full), full)));
  legend_->setText(
      (shared ? tr8(text::kLegendHeatShared).arg(logged_text(full)).arg(model.settings().keep)
              : tr8(text::kLegendHeatOwn).arg(logged_text(full))));
}

// Run's own figures of the output shown; in a round trip also the code of the same N x N, whose
// point is the data row.
void DifferenceView::show_figures(StudyModel& model, picture::ConstMatrixView in,
                                  picture::ConstMatrixView out) {
  // The run's distortion is computed once and feeds both of its lines. A round trip also adds the
  // zonal code at the same N, whose point becomes the view's only CSV row.
  const FormSettings& s = model.settings();
  const core::Distortion run = core::distortion_of(in, out);
  QStringList shown{run_block_line(run, model.extent()), run_window_line(run, model.extent())};
  if (s.mode == transform::Mode::Roundtrip) {
    row_.push_back(model.zonal_point(s.kind, s.keep));
    // The reference is taken from row_ after the push, so the figures shown are exactly the row
    // that will be exported.
    const core::RdPoint& p = row_.back();
    shown << code_line(tr8(text::kZonalCode).arg(s.keep), p.rate, p.distortion, model.extent())
          << few_blocks(model);
  }
  figures_->setText(lines(shown));
}

// Only the difference picture is exported; with none yet, false is returned before saving.
bool DifferenceView::write_png(const QString& path) const {
  return !difference_->image().isNull() && difference_->image().save(path, "PNG");
}

bool DifferenceView::write_csv(const QString& path) const { return write_rd_rows(path, row_); }

// CSV needs the round-trip row; PNG needs a difference picture.
bool DifferenceView::can_export(Export kind) const {
  return kind == Csv ? !row_.empty() : !difference_->image().isNull();
}

// ---- 係數圖 -----------------------------------------------------------------------------------

CoefficientView::CoefficientView(QWidget* parent) : StudyView(Png, parent) {
  // The zoom runs from 1x to 16x and starts at 1x.
  zoom_ = new QSpinBox;
  zoom_->setRange(1, 16);
  zoom_->setValue(1);
  zoom_->setSuffix(QStringLiteral("×"));
  zoom_->setToolTip(tr8(text::kCoefficientZoomTip));
  controls()->addWidget(new QLabel(tr8(text::kZoom)));
  controls()->addWidget(zoom_);
  controls()->addStretch(1);

  input_ = new ImagePane(tr8(text::kInput));
  caption_ = new QLabel;
  coefficients_ = new LoupePane;
  // The pane keeps its own size inside the scroll area, so a zoomed picture gets scroll bars
  // instead of being squeezed to fit.
  area_ = new QScrollArea;
  area_->setWidget(coefficients_);
  area_->setWidgetResizable(false);
  area_->setAlignment(Qt::AlignCenter);
  auto* column = new QVBoxLayout;
  column->addWidget(caption_, 0, Qt::AlignHCenter);
  column->addWidget(area_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(input_, 1);
  row->addLayout(column, 1);
  body()->addLayout(row, 1);
  auto* note = new QLabel(tr8(text::kCoefficientNote));
  note->setWordWrap(true);
  body()->addWidget(note);
  // Hovering a coefficient puts its value in the status line through show_cell.
  connect(coefficients_, &LoupePane::hovered, this, &CoefficientView::show_cell);
  // A click centres the picture on a coefficient and rings it, as in the loupe.
  connect(coefficients_, &LoupePane::clicked, this, [this](int x, int y) {
    coefficients_->set_mark({x, y});
    centre_cell(*area_, *coefficients_, {x, y});
  });
  // A new zoom keeps the cell in the middle where it was.
  connect(zoom_, &QSpinBox::valueChanged, this, [this](int z) {
    // The cell at the middle of the visible area is read before the new zoom is set and centred
    // again afterwards, so the same coefficient stays in view.
    const QPoint middle = centre_of(*area_, *coefficients_);
    coefficients_->set_zoom(z);
    centre_cell(*area_, *coefficients_, middle);
  });
}

// Positions outside the shown coefficients, or hovering before any are shown, clear the status
// line.
void CoefficientView::show_cell(int x, int y) {
  const core::BlockCoefficients* c = shown_.get();
  if (!c || x < 0 || y < 0 || x >= c->across * kBlock || y >= c->down * kBlock) {
    emit status(QString());
    return;
  }
  // q and r are the block's column and row; s and t are the position inside the block. Blocks are
  // stored column by column, so with 8-sample blocks x = 19, y = 5 gives q 2, r 0, s 3, t 5 and
  // index kCoefficients * (2 * down) + 29.
  const int q = x / kBlock, r = y / kBlock, s = x % kBlock, t = y % kBlock;
  const std::size_t at =
      std::size_t(kCoefficients) * std::size_t(q * c->down + r) + std::size_t(kBlock * s + t);
  QString value = logged_text(c->re[at]);
  // Complex kinds add the imaginary part after the real one.
  if (c->complex()) value += tr8(text::kImaginaryValue).arg(logged_text(c->im[at]));
  emit status(
      tr8(text::kCoefficientStatus).arg(kind_text(c->kind)).arg(q).arg(r).arg(s).arg(t).arg(value));
}

// With no blocks, shown_ is dropped so that hovering shows nothing, and both pictures are cleared.
void CoefficientView::refresh(StudyModel& model) {
  if (!model.has_blocks()) {
    shown_.reset();
    input_->set_image({});
    coefficients_->set_image({});
    return;
  }
  const core::Kind kind = model.settings().kind;
  auto coefficients = model.shared_coefficients(kind);
  // N, PLUS and the mode leave the picture and its coefficients, and so this view, as they were.
  if (coefficients == shown_) return;
  shown_ = std::move(coefficients);
  input_->set_image(gray_image(model.input()));
  caption_->setText(tr8(text::kCoefficientCaption).arg(kind_text(kind)));
  coefficients_->set_image(to_qimage(core::coefficient_picture(model.coefficients(kind))));
  coefficients_->set_zoom(zoom_->value());
  // The callback captures its own shared pointer, so the coefficients it reads stay alive as long
  // as the pane keeps it. A complex coefficient shows its rounded magnitude; a real one shows its
  // rounded value.
  coefficients_->set_cell_text([c = shown_](int x, int y) {
    const std::size_t at =
        std::size_t(kCoefficients) * std::size_t(x / kBlock * c->down + y / kBlock) +
        std::size_t(kBlock * (x % kBlock) + y % kBlock);
    const double v = c->complex() ? std::hypot(c->re[at], c->im[at]) : c->re[at];
    return QString::number(std::lround(v));
  });
}

// Only PNG is offered; it needs a coefficient picture.
bool CoefficientView::can_export(Export) const { return !coefficients_->image().isNull(); }

bool CoefficientView::write_png(const QString& path) const {
  return !coefficients_->image().isNull() && coefficients_->image().save(path, "PNG");
}

// ---- 基底圖 -----------------------------------------------------------------------------------

BasisView::BasisView(QWidget* parent) : StudyView(Png, parent) {
  all_ = new QCheckBox(tr8(text::kAllFive));
  controls()->addWidget(all_);
  controls()->addStretch(1);
  connect(all_, &QCheckBox::toggled, this, &StudyView::changed);
  auto* row = new QHBoxLayout;
  // Six panes are the most ever shown: all five kinds, with the DFT split into real and imaginary
  // atlases.
  for (int i = 0; i < 6; ++i) {
    panes_.push_back(new ImagePane);
    row->addWidget(panes_.back(), 1);
  }
  body()->addLayout(row, 1);
  auto* note = new QLabel(tr8(text::kBasisNote));
  note->setWordWrap(true);
  body()->addWidget(note);
}

// This counts panes visible relative to this view, so the result does not depend on whether the
// window itself is on screen.
int BasisView::panes_shown() const {
  int n = 0;
  for (const ImagePane* p : panes_) n += p->isVisibleTo(this) ? 1 : 0;
  return n;
}

// A resize emits changed so that the next refresh computes the atlas cell size for the new room.
void BasisView::resizeEvent(QResizeEvent* event) {
  StudyView::resizeEvent(event);
  emit changed();
}

// With all five shown there is no single kind, so an empty optional is returned; otherwise the
// base class answers.
std::optional<core::Kind> BasisView::shown_kind(const StudyModel& model) const {
  if (all_->isChecked()) return {};
  return StudyView::shown_kind(model);
}

void BasisView::refresh(StudyModel& model) {
  const bool all = all_->isChecked();
  const bool dft = model.settings().kind == core::Kind::Dft;
  // Each sample a square as large as the panes allow: an atlas is 64 cells and 7 gaps across.
  const int panes = all ? 6 : dft ? 2 : 1;
  // Room is the narrower of each pane's share of the width less margins and the height less 150
  // for the controls and note. With width 1000, height 700 and one pane, that is min(952, 550) =
  // 550.
  const int room = std::min((width() - 40) / panes - 8, height() - 150);
  core::AtlasStyle style;
  // Each sample is drawn as cell pixels, between 1 and 16, after taking the 7 gaps out of the
  // room.
  style.cell = std::clamp((room - 7 * style.gap) / 64, 1, 16);
  std::vector<std::pair<QString, core::Image>> shown;
  // The DFT adds two atlases, real then imaginary; every other kind adds one, captioned with its
  // name.
  const auto add = [&](core::Kind kind) {
    const core::Kernels& k = model.kernels(kind);
    if (kind == core::Kind::Dft) {
      shown.emplace_back(tr8(text::kReal), core::basis_atlas(k, core::Part::Real, style));
      shown.emplace_back(tr8(text::kImaginary), core::basis_atlas(k, core::Part::Imaginary, style));
    } else {
      shown.emplace_back(kind_text(kind), core::basis_atlas(k, core::Part::Real, style));
    }
  };
  if (all)
    for (core::Kind kind : core::kKinds) add(kind);
  else
    add(model.settings().kind);
  // Panes beyond the atlases made are hidden but keep their old images; write_png looks only at
  // visible panes.
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    panes_[i]->setVisible(i < shown.size());
    if (i < shown.size()) {
      panes_[i]->set_caption(shown[i].first);
      panes_[i]->set_image(to_qimage(shown[i].second));
    }
  }
}

// The visible atlases are exported side by side at their shown size. False is returned when none
// has an image.
bool BasisView::write_png(const QString& path) const {
  std::vector<std::pair<QString, QImage>> parts;
  for (const ImagePane* p : panes_)
    if (p->isVisibleTo(this) && !p->image().isNull()) parts.emplace_back(p->caption(), p->image());
  if (parts.empty()) return false;
  return side_by_side(parts, 1, font()).save(path, "PNG");
}

// ---- 能量集中 ---------------------------------------------------------------------------------

CompactionView::CompactionView(QWidget* parent) : StudyView(Png | Svg | Csv, parent) {
  // Measure index 0 is by zone (N) and 1 is by the largest K; scale index 0 is share and 1 is left
  // over. Refresh reads these indexes.
  measure_ = new QComboBox;
  measure_->addItems({tr8(text::kByZone), tr8(text::kByLargest)});
  scale_ = new QComboBox;
  scale_->addItems({tr8(text::kShare), tr8(text::kLeftOver)});
  controls()->addWidget(new QLabel(tr8(text::kCompactionBy)));
  controls()->addWidget(measure_);
  controls()->addWidget(new QLabel(tr8(text::kShareOrLeft)));
  controls()->addWidget(scale_);
  controls()->addStretch(1);
  connect(measure_, &QComboBox::currentIndexChanged, this, &StudyView::changed);
  // The view picks the scale for each picture until one is chosen here.
  connect(scale_, &QComboBox::currentIndexChanged, this, [this] {
    scale_chosen_ = true;
    emit changed();
  });
  chart_ = new ChartPane;
  body()->addWidget(chart_, 1);
  connect(chart_, &ChartPane::point_hovered, this, &StudyView::status);
}

namespace {

// The figures of N = i + 1 (zonal) or K = i + 1 (largest), in percent.
double share_at(const core::Compaction& c, bool zonal, int i) {
  // Index i stands for N = i + 1 in zonal mode and K = i + 1 by largest. The result is a
  // percentage.
  return 100.0 * (zonal ? c.zonal[i] : c.largest[i]);
}
double left_at(const core::Compaction& c, bool zonal, int i) {
  return 100.0 * (zonal ? c.zonal_left[i] : c.largest_left[i]);
}

// The zonal measure has one point per N, from 1 to kBlock; by largest, one per K, from 1 to
// kCoefficients. Every tip gives both the share and what is left over, whichever is plotted.
ChartSeries compaction_series(const core::Compaction& c, bool zonal, bool left) {
  ChartSeries s;
  s.kind = static_cast<int>(c.kind);
  const int count = zonal ? kBlock : kCoefficients;
  for (int i = 0; i < count; ++i) {
    s.points.push_back({double(i + 1), left ? left_at(c, zonal, i) : share_at(c, zonal, i)});
    s.tips << tr8(text::kCompactionTip)
                  .arg(kind_text(c.kind), zonal ? QStringLiteral("N") : QStringLiteral("K"))
                  .arg(i + 1)
                  .arg(figure_text(share_at(c, zonal, i), 4))
                  .arg(QString::number(left_at(c, zonal, i), 'g', 4))
                  .arg(c.blocks);
  }
  return s;
}

// The zonal axis runs 1..kBlock with a tick at each N. By largest it runs from 0 to kCoefficients
// with ticks every kBlock. What is left over is drawn on a log scale.
ChartAxes compaction_axes(bool zonal, bool left) {
  ChartAxes axes;
  axes.title = tr8(left ? text::kChartLeftOver : text::kChartCompaction);
  axes.x_title = tr8(zonal ? text::kAxisN : text::kAxisK);
  axes.y_title = tr8(left ? text::kAxisLeftOver : text::kAxisEnergy);
  axes.x_range = zonal ? std::pair{1.0, double(kBlock)} : std::pair{0.0, double(kCoefficients)};
  axes.x_ticks = zonal ? kBlock : kCoefficients / kBlock + 1;  // every N; K by eights
  axes.y_log = left;
  return axes;
}

// The shares' scale: from the lowest share shown (the transforms differ at the low end) to 100 %.
std::pair<double, double> share_range(const QVector<ChartSeries>& series) {
  // The lowest share is rounded down to the tens and never below 0: a lowest share of 87.3 % gives
  // 80..100. An empty set of series would leave 100..100, so refresh calls this only when there
  // are series.
  double low = 100.0;
  for (const auto& s : series)
    for (const QPointF& p : s.points) low = std::min(low, p.y());
  return {std::max(0.0, std::floor(low / 10.0) * 10.0), 100.0};
}

// A zero left over cannot be placed on a log axis, so finding one makes refresh add a note.
bool any_zero(const QVector<ChartSeries>& series) {
  for (const auto& s : series)
    for (const QPointF& p : s.points)
      if (p.y() == 0.0) return true;
  return false;
}

}  // namespace

// Where even the DC term alone holds nearly all the energy (a photo), every share reads 100 %:
// what is left over then tells the transforms apart.
void CompactionView::pick_scale() {
  // The left-over scale is chosen only when there is a family and every compaction is defined with
  // its DC share above the threshold. An empty family or any undefined compaction keeps the share
  // scale.
  bool all_high = !family_.empty();
  for (const core::Compaction& c : family_)
    all_high = all_high && c.defined() && c.zonal[0] > text::kLeftOverAbove;
  const QSignalBlocker quiet(scale_);
  scale_->setCurrentIndex(all_high ? 1 : 0);
}

// Why the chart has no curves, or "" when it has them.
QString CompactionView::empty_reason(const StudyModel& model) const {
  // No blocks gives the same two messages as the other views. Otherwise the reason of the first
  // undefined compaction is returned.
  if (!model.has_blocks())
    return tr8(model.pictures().source == GraySource::None ? text::kNoPicture
                                                           : text::kNoWholeBlock);
  for (const core::Compaction& c : family_)
    if (!c.defined())
      return tr8(text::kNoCompaction) +
             QString::fromUtf8(c.undefined().data(), qsizetype(c.undefined().size()));
  return {};
}

void CompactionView::refresh(StudyModel& model) {
  family_.clear();
  // The family is taken only when the background results are ready and there are blocks; otherwise
  // the chart is drawn empty, with a reason or a computing note.
  if (model.families() && model.has_blocks()) family_ = model.families()->compaction;
  if (!scale_chosen_ && !family_.empty()) pick_scale();
  const bool zonal = measure_->currentIndex() == 0, left = scale_->currentIndex() == 1;
  ChartAxes axes = compaction_axes(zonal, left);
  QVector<ChartSeries> series;
  for (const core::Compaction& c : family_)
    if (c.defined()) series.push_back(compaction_series(c, zonal, left));
  // The share range is set only for shares; the log-scale left-over axis keeps its own range.
  if (!series.isEmpty() && !left) axes.y_range = share_range(series);
  if (left && any_zero(series)) axes.notes << tr8(text::kZeroLeftOmitted);
  if (const QString reason = empty_reason(model); !reason.isEmpty()) axes.notes << reason;
  // The highlight index keep - 1 is the form's N on the zonal axis, so it is set only when
  // measuring by zone.
  if (zonal)
    axes.highlight = std::pair{static_cast<int>(model.settings().kind), model.settings().keep - 1};
  // There are blocks but the families are not ready yet, so the title says the chart is still
  // computing.
  if (model.has_blocks() && !model.families())
    axes.title = tr8(text::kWithNote).arg(axes.title, tr8(text::kComputing));
  chart_->set_data(axes, series);
}

bool CompactionView::write_png(const QString& path) const { return chart_->save_png(path); }
bool CompactionView::write_svg(const QString& path) const { return chart_->save_svg(path); }
// CSV is written from the family this refresh showed and fails without one.
bool CompactionView::write_csv(const QString& path) const {
  if (family_.empty()) return false;
  return write_text_file(path,
                         [&](std::ostream& out) { core::write_compaction_csv(out, family_); });
}

// ---- 率失真 -----------------------------------------------------------------------------------

namespace {

// The label depends on the method: a mask setting is N and a threshold setting is K. Other methods
// give the quantiser step Δ, or the JPEG quality when the JPEG table was used.
QString setting_text(const core::RdPoint& p) {
  switch (p.method) {
    case core::Method::Mask:
      return QStringLiteral("N=%1").arg(p.setting);
    case core::Method::Threshold:
      return QStringLiteral("K=%1").arg(p.setting);
    default:
      return p.quantiser == core::Quantiser::JpegTable ? tr8(text::kJpegQuality).arg(p.setting)
                                                       : QStringLiteral("Δ=%1").arg(p.setting);
  }
}

// The quantising method is labelled as quantised symbols; the others as kept coefficients. Rates
// and distortions are given one more place than in the code lines.
QString point_tip(const core::RdPoint& p) {
  const bool quantised = p.method == core::Method::Quantise;
  QString tip = tr8(text::kPointTip)
                    .arg(kind_text(p.kind), setting_text(p),
                         tr8(quantised ? text::kCodeQuantised : text::kCodeKept),
                         figure_text(p.rate.bits_per_pixel, 4), tr8(text::kBitsPerPixel),
                         figure_text(p.rate.nonzero_per_block, 2), tr8(text::kNonzeroSymbols),
                         tr8(text::kDecodedFigures), figure_text(p.distortion.mse, 4),
                         figure_text(p.distortion.psnr, 3));
  // Window figures are added only when the point has them.
  if (p.distortion.window)
    tip += tr8(text::kPointTipWindow)
               .arg(tr8(text::kRunFigures), logged_text(p.distortion.window->sum_error),
                    logged_text(p.distortion.window->psnr), logged_text(p.distortion.window->snr));
  // A PSNR above kOffScaleDb lies above the chart's y_ceiling, so the tip says the point is drawn
  // off the scale.
  if (p.distortion.psnr > core::kOffScaleDb) tip += QLatin1Char('\n') + tr8(text::kOffScaleTip);
  return tip;
}

}  // namespace

RateDistortionView::RateDistortionView(QWidget* parent) : StudyView(Png | Svg | Csv, parent) {
  method_ = new QComboBox;
  method_->addItems({tr8(text::kZonal), tr8(text::kThreshold), tr8(text::kQuantiser)});
  jpeg_ = new QCheckBox(tr8(text::kJpegTable));
  // The JPEG table applies only to the quantiser, method index 2, so the box starts disabled and
  // follows the method choice.
  jpeg_->setEnabled(false);
  controls()->addWidget(new QLabel(tr8(text::kMethod)));
  controls()->addWidget(method_);
  controls()->addWidget(jpeg_);
  controls()->addStretch(1);
  connect(method_, &QComboBox::currentIndexChanged, this, [this](int i) {
    jpeg_->setEnabled(i == 2);
    emit changed();
  });
  connect(jpeg_, &QCheckBox::toggled, this, &StudyView::changed);
  chart_ = new ChartPane;
  body()->addWidget(chart_, 1);
  connect(chart_, &ChartPane::point_hovered, this, &StudyView::status);
}

// The stem uses core's key for the method at the current index, which assumes the method box lists
// its items in core::kMethods order.
QString RateDistortionView::file_stem() const {
  return QStringLiteral("rd-") +
         QString::fromUtf8(core::method_key(core::kMethods[method_->currentIndex()]));
}

// The points of the method chosen, the DCT's from the JPEG table when that is ticked.
void RateDistortionView::select_points(const Families& families) {
  // With the JPEG box ticked under the quantiser, the DCT's uniform points are skipped and its
  // JPEG-table points from rd_jpeg are added instead. Points are appended, so the caller clears
  // points_ first.
  const core::Method method = core::kMethods[method_->currentIndex()];
  const bool jpeg = method == core::Method::Quantise && jpeg_->isChecked();
  for (const core::RdPoint& p : families.rd)
    if (p.method == method && !(jpeg && p.kind == core::Kind::Dct)) points_.push_back(p);
  if (jpeg)
    for (const core::RdPoint& p : families.rd_jpeg) points_.push_back(p);
}

namespace {

// The x axis starts at zero bits per pixel. PSNR is capped at kOffScaleDb, and the off-scale note
// explains the points drawn above the cap.
ChartAxes rd_axes(const QString& method) {
  ChartAxes axes;
  axes.title = tr8(text::kWithNote).arg(tr8(text::kChartRd), method);
  axes.x_title = tr8(text::kAxisBpp);
  axes.x_from_zero = true;
  axes.y_title = tr8(text::kAxisPsnr);
  axes.y_ceiling = core::kOffScaleDb;
  axes.off_scale_note = tr8(text::kOffScale);
  return axes;
}

// The points of each transform as a curve; the zonal point of the main window's transform and N
// is ringed.
QVector<ChartSeries> rd_series(const std::vector<core::RdPoint>& points, const FormSettings& form,
                               ChartAxes& axes) {
  // There is one series per kind in core::kKinds order, even when a kind has no points.
  QVector<ChartSeries> series;
  for (core::Kind kind : core::kKinds) {
    ChartSeries s;
    s.kind = static_cast<int>(kind);
    for (const core::RdPoint& p : points) {
      if (p.kind != kind) continue;
      // The highlight index is the point's position in its own series, taken before the push. Only
      // a zonal point whose kind and N match the form's setting is ringed.
      if (p.method == core::Method::Mask && kind == form.kind && p.setting == form.keep)
        axes.highlight = std::pair{s.kind, static_cast<int>(s.points.size())};
      s.points.push_back({p.rate.bits_per_pixel, p.distortion.psnr});
      s.tips << point_tip(p);
    }
    series.push_back(s);
  }
  return series;
}

}  // namespace

// points_ is rebuilt on each refresh, so the CSV always holds what the chart shows for the current
// method. Without blocks the chart is drawn empty; with blocks but without the families, only the
// title changes.
void RateDistortionView::refresh(StudyModel& model) {
  ChartAxes axes = rd_axes(method_->currentText());
  points_.clear();
  QVector<ChartSeries> series;
  if (model.families() && model.has_blocks()) {
    select_points(*model.families());
    series = rd_series(points_, model.settings(), axes);
    if (const QString few = few_blocks(model); !few.isEmpty()) axes.notes << few;
  } else if (model.has_blocks()) {
    axes.title = tr8(text::kWithNote).arg(axes.title, tr8(text::kComputing));
  }
  chart_->set_data(axes, series);
}

bool RateDistortionView::write_png(const QString& path) const { return chart_->save_png(path); }
bool RateDistortionView::write_svg(const QString& path) const { return chart_->save_svg(path); }
// With no points no file is written, and false is returned.
bool RateDistortionView::write_csv(const QString& path) const {
  return !points_.empty() && write_rd_rows(path, points_);
}

// ---- 係數遮罩 ---------------------------------------------------------------------------------

namespace {
// A toggle's fill, kept and dropped, shared by the grid and the pictures of it.
const QColor kKeptColour(0xb8, 0xe6, 0xd6);
// The same fills colour the toggle buttons through their style sheet and the exported grid, so the
// two match.
const QColor kDroppedColour(0xf4, 0xf4, 0xf4);
}  // namespace

QImage grid_image(const std::array<QString, kCoefficients>& cells,
                  const std::array<bool, kCoefficients>& marked, int cell, const QFont& font) {
  // The grid is kBlock cells on each side plus one pixel, so the last cell's border line fits
  // inside the image.
  QImage out(kBlock * cell + 1, kBlock * cell + 1, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  // The largest type, up to two fifths of a cell, that fits every text in its cell: the widest
  // line and the most lines, measured once at the largest size, scale it down.
  QFont small = font;
  // Text starts at two fifths of a cell, at least 8 pixels. With a 40-pixel cell that is 16; if
  // the widest line is then 50 pixels, shrink is (40 - 4) / 50 = 0.72 and the final size is 11.
  int size = std::max(8, cell * 2 / 5);
  small.setPixelSize(size);
  const QFontMetrics metrics(small);
  int widest = 0;
  qsizetype lines = 1;
  for (const QString& text : cells) {
    const QStringList parts = text.split(QLatin1Char('\n'));
    lines = std::max(lines, parts.size());
    for (const QString& part : parts) widest = std::max(widest, metrics.horizontalAdvance(part));
  }
  // The shrink factor never enlarges. It makes the widest line fit the cell less 4 pixels and all
  // the lines together fit its height less 2. The max with 1 avoids dividing by zero when every
  // text is empty.
  const double shrink = std::min(
      {1.0, (cell - 4.0) / std::max(widest, 1), (cell - 2.0) / (double(lines) * metrics.height())});
  small.setPixelSize(std::max(8, static_cast<int>(size * shrink)));
  p.setFont(small);
  for (int s = 0; s < kBlock; ++s) {
    for (int t = 0; t < kBlock; ++t) {
      const QRect r(s * cell, t * cell, cell, cell);
      // Cells are indexed kBlock * s + t, with s the column along x and t the row, matching the
      // toggles and the zig-zag places.
      p.fillRect(r, marked[kBlock * s + t] ? kKeptColour : kDroppedColour);
      p.setPen(QColor(0xbb, 0xbb, 0xbb));
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, cells[kBlock * s + t]);
    }
  }
  return out;
}

MaskView::MaskView(QWidget* parent) : StudyView(Png | Csv, parent) {
  auto* reset_button = new QToolButton;
  reset_button->setText(tr8(text::kMaskReset));
  auto* all = new QToolButton;
  all->setText(tr8(text::kMaskAll));
  auto* none = new QToolButton;
  none->setText(tr8(text::kMaskNone));
  zig_zag_ = new QCheckBox(tr8(text::kZigZag));
  zig_zag_->setToolTip(tr8(text::kZigZagTip));
  first_ = new QSpinBox;
  first_->setRange(1, kCoefficients);
  // K starts at 6 and can range from 1 to every coefficient.
  first_->setValue(6);
  first_->setPrefix(QStringLiteral("K = "));
  first_button_ = new QToolButton;
  first_button_->setText(tr8(text::kZigZagFirst));
  controls()->addWidget(reset_button);
  controls()->addWidget(all);
  controls()->addWidget(none);
  controls()->addWidget(zig_zag_);
  controls()->addWidget(first_);
  controls()->addWidget(first_button_);
  controls()->addStretch(1);
  connect(zig_zag_, &QCheckBox::toggled, this, &MaskView::show_icons);
  // The button keeps the first K coefficients in zig-zag order; the spin box alone changes
  // nothing.
  connect(first_button_, &QToolButton::clicked, this, [this] { keep_zig_zag(first_->value()); });

  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (int s = 0; s < kBlock; ++s) {
    for (int t = 0; t < kBlock; ++t) {
      auto* b = new QToolButton;
      b->setCheckable(true);
      b->setIconSize(QSize(32, 32));
      b->setToolTip(tr8(text::kCoefficientTip).arg(s).arg(t));
      b->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid #bbbbbb; background: %1; }"
                                      "QToolButton:checked { border: 2px solid #009E73; "
                                      "background: %2; }")
                           .arg(kDroppedColour.name(), kKeptColour.name()));
      // Column s, row t: the first index runs along x, as in the basis atlas.
      grid->addWidget(b, t, s);
      toggles_[s][t] = b;
      // Each toggle emits the view's changed signal. set_toggles silences this when it sets many
      // toggles at once.
      connect(b, &QToolButton::toggled, this, &StudyView::changed);
    }
  }
  rebuilt_ = new ImagePane(tr8(text::kRebuilt));
  difference_ = new ImagePane(tr8(text::kDifferenceGain4));
  auto* row = new QHBoxLayout;
  row->addLayout(grid);
  row->addWidget(rebuilt_, 1);
  row->addWidget(difference_, 1);
  body()->addLayout(row, 1);
  figures_ = figures_label();
  body()->addWidget(figures_);

  // All sets the full kBlock x kBlock zonal mask. None sets a value-initialised mask, with every
  // entry false.
  connect(all, &QToolButton::clicked, this, [this] { set_toggles(transform::zonal_mask(kBlock)); });
  connect(none, &QToolButton::clicked, this, [this] { set_toggles({}); });
  // Reset only asks; the mask comes back through reset(n) with the N the receiver gives.
  connect(reset_button, &QToolButton::clicked, this, [this] { emit reset_requested(); });
}

// Every toggle at once, with one changed() for all of them.
void MaskView::set_toggles(const transform::KeepMask& mask) {
  {
    // Blocking this view's signals stops each toggle from sending changed through it. The
    // blocker's scope ends before the single changed below.
    const QSignalBlocker keep(this);
    for (int s = 0; s < kBlock; ++s)
      for (int t = 0; t < kBlock; ++t) toggles_[s][t]->setChecked(mask[s][t]);
  }
  emit changed();
}

// The zonal mask for n keeps the top-left n x n coefficients, so reset matches the main window's
// N.
void MaskView::reset(int n) { set_toggles(transform::zonal_mask(n)); }

void MaskView::keep_zig_zag(int k) { set_toggles(core::zig_zag_mask(k)); }

transform::KeepMask MaskView::mask() const {
  transform::KeepMask m{};
  for (int s = 0; s < kBlock; ++s)
    for (int t = 0; t < kBlock; ++t) m[s][t] = toggles_[s][t]->isChecked();
  return m;
}

QString MaskView::mask_text() const { return QString::fromStdString(core::mask_text(mask())); }

// Text that does not parse leaves the toggles as they were and returns false.
bool MaskView::set_mask_text(const QString& text) {
  const auto m = core::mask_of(text.toStdString());
  if (m) set_toggles(*m);
  return m.has_value();
}

QString MaskView::figures_text() const { return figures_->text(); }

int MaskView::kept_count() const {
  int n = 0;
  for (const auto& column : toggles_)
    for (const QToolButton* b : column) n += b->isChecked() ? 1 : 0;
  return n;
}

// The icons are rebuilt only when the transform kind changes; icons_kind_ records the kind they
// were made for.
void MaskView::set_icons(StudyModel& model) {
  const core::Kind kind = model.settings().kind;
  if (icons_kind_ == static_cast<int>(kind)) return;
  icons_kind_ = static_cast<int>(kind);
  const auto pictures = core::basis_pictures(model.kernels(kind), core::Part::Real);
  // The basis atlas's scale: the largest value of the kind is full white or black.
  double largest = 0.0;
  for (const auto& picture : pictures)
    for (const double v : picture) largest = std::max(largest, std::fabs(v));
  // As in the basis atlas, the largest magnitude of the kind maps to ±127 around mid-gray 128. An
  // all-zero kind gets gain 0, giving flat gray.
  const double gain = largest > 0.0 ? 127.0 / largest : 0.0;
  for (int s = 0; s < kBlock; ++s) {
    for (int t = 0; t < kBlock; ++t) {
      const core::BasisPicture& b = pictures[kBlock * s + t];
      QImage image(kBlock, kBlock, QImage::Format_Grayscale8);
      for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
          image.scanLine(y)[x] =
              static_cast<uchar>(std::clamp(128.0 + gain * b[kBlock * x + y], 0.0, 255.0));
      // A dropped coefficient's picture is faded, a kept one's at full contrast.
      const QImage kept = image.scaled(32, 32).convertToFormat(QImage::Format_RGB32);
      QImage dropped = kept;
      for (int y = 0; y < dropped.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(dropped.scanLine(y));
        for (int x = 0; x < dropped.width(); ++x) {
          // Fading maps gray 0..255 onto 160..255: black becomes 160 and white stays 255, so a
          // dropped coefficient's pattern stays visible but pale.
          const int v = 160 + qGray(line[x]) * 95 / 255;
          line[x] = qRgb(v, v, v);
        }
      }
      icons_[kBlock * s + t] = {kept, dropped};
    }
  }
  show_icons();
}

// The basis pictures on the toggles, each with its zig-zag place in a corner when that is on.
void MaskView::show_icons() {
  // Work starts from the stored icons each time, so turning the zig-zag numbers on and off never
  // paints a number twice.
  const auto& order = core::zig_zag();
  for (int i = 0; i < kCoefficients; ++i) {
    const int p = order[i];
    // The structured binding copies the pair, so painting numbers changes only these copies, not
    // icons_.
    auto [kept, dropped] = icons_[p];
    // Before set_icons has run the icons are null, and toggling the zig-zag box does nothing.
    if (kept.isNull()) continue;
    if (zig_zag_->isChecked()) {
      for (QImage* image : {&kept, &dropped}) {
        QPainter painter(image);
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        const QString number = QString::number(i);
        const QRect box(0, 0, QFontMetrics(small).horizontalAdvance(number) + 4, 13);
        painter.fillRect(box, QColor(255, 255, 255, 220));
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, number);
      }
    }
    QIcon icon;
    // A checked (kept) toggle shows full contrast; an unchecked one shows the faded picture.
    icon.addPixmap(QPixmap::fromImage(kept), QIcon::Normal, QIcon::On);
    icon.addPixmap(QPixmap::fromImage(dropped), QIcon::Normal, QIcon::Off);
    // p / kBlock and p % kBlock recover s and t from the index kBlock * s + t used for icons_.
    toggles_[p / kBlock][p % kBlock]->setIcon(icon);
  }
}

void MaskView::refresh(StudyModel& model) {
  row_.clear();
  // Icons are made even without blocks, since they depend only on the kind.
  set_icons(model);
  if (!model.has_blocks()) {
    rebuilt_->set_image({});
    difference_->set_image({});
    figures_->setText(
        tr8(model.pictures().source == GraySource::None ? text::kNoPicture : text::kNoWholeBlock));
    return;
  }
  // Only the mask is set; every other coding setting keeps its default.
  core::Coding coding;
  coding.mask = mask();
  const core::Kind kind = model.settings().kind;
  const CodingResult r = model.code(kind, coding);
  const picture::ConstMatrixView out = r.coded->output.view();
  rebuilt_->set_caption(tr8(text::kDecoded).arg(kind_text(kind)).arg(kept_count()));
  rebuilt_->set_image(gray_image(out));
  difference_->set_image(
      to_qimage(core::difference_picture(model.input(), out, 4, core::DifferenceStyle::Gray)));
  figures_->setText(lines({code_line(tr8(text::kCodeKept), r.rate, r.distortion, model.extent()),
                           run_window_line(r.distortion, model.extent()), few_blocks(model)}));
  // The data row: an N x N mask is the zonal setting N, as `rd --method zonal` writes it.
  row_.push_back(core::point_of(kind, coding, r.rate, r.distortion));
  shown_mask_ = coding.mask;
}

// The mask grid (with the zig-zag places when they are shown), the rebuild and its difference.
bool MaskView::write_png(const QString& path) const {
  // Without a rebuild there is nothing to export, and false is returned.
  if (rebuilt_->image().isNull()) return false;
  std::array<QString, kCoefficients> places;
  std::array<bool, kCoefficients> kept{};
  // The zig-zag place i is written at position p, as on the toggles, and only when the numbers are
  // shown.
  for (int i = 0; i < kCoefficients; ++i) {
    const int p = core::zig_zag()[i];
    if (zig_zag_->isChecked()) places[p] = QString::number(i);
    kept[p] = shown_mask_[p / kBlock][p % kBlock];
  }
  const QImage rebuilt = export_scaled(rebuilt_->image());
  // The grid is drawn as tall as the enlarged rebuild, but never with cells under 16 pixels: a
  // 240-high rebuild with 8-sample blocks gives 30-pixel cells.
  const int cell = std::max(16, rebuilt.height() / kBlock);
  return side_by_side({{tr8(text::kKeptPositions), grid_image(places, kept, cell, font())},
                       {rebuilt_->caption(), rebuilt},
                       {difference_->caption(), export_scaled(difference_->image())}},
                      1, font())
      .save(path, "PNG");
}

// The CSV holds the one row from the last refresh together with the mask it used.
bool MaskView::write_csv(const QString& path) const {
  if (row_.empty()) return false;
  return write_text_file(
      path, [&](std::ostream& out) { core::write_mask_csv(out, row_.front(), shown_mask_); });
}

// ---- 放大 -------------------------------------------------------------------------------------

LoupeView::LoupeView(QWidget* parent) : StudyView(Png, parent) {
  zoom_ = new QSpinBox;
  zoom_->setRange(1, 16);
  // The loupe starts at 4x, out of a range of 1x to 16x, with the block grid on.
  zoom_->setValue(4);
  zoom_->setSuffix(QStringLiteral("×"));
  zoom_->setToolTip(tr8(text::kLoupeZoomTip));
  grid_ = new QCheckBox(tr8(text::kGrid));
  grid_->setChecked(true);
  controls()->addWidget(new QLabel(tr8(text::kZoom)));
  controls()->addWidget(zoom_);
  controls()->addWidget(grid_);
  controls()->addStretch(1);

  auto* row = new QHBoxLayout;
  const char* captions[] = {text::kInput, text::kOutput, text::kDifferenceGain4};
  for (int i = 0; i < 3; ++i) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(tr8(captions[i])), 0, Qt::AlignHCenter);
    panes_[i] = new LoupePane;
    areas_[i] = new QScrollArea;
    areas_[i]->setWidget(panes_[i]);
    areas_[i]->setWidgetResizable(false);
    column->addWidget(areas_[i], 1);
    row->addLayout(column, 1);
    connect(panes_[i], &LoupePane::hovered, this, &LoupeView::show_cell);
    connect(panes_[i], &LoupePane::clicked, this, [this](int x, int y) { centre_on(x, y); });
  }
  body()->addLayout(row, 1);
  // The three areas scroll together.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == j) continue;
      connect(areas_[i]->horizontalScrollBar(), &QScrollBar::valueChanged,
              areas_[j]->horizontalScrollBar(), &QScrollBar::setValue);
      connect(areas_[i]->verticalScrollBar(), &QScrollBar::valueChanged,
              areas_[j]->verticalScrollBar(), &QScrollBar::setValue);
    }
  }
  // A new zoom keeps the cell in the middle where it was.
  connect(zoom_, &QSpinBox::valueChanged, this, [this](int z) {
    // The middle cell of the first area is kept across the zoom change; the other two follow
    // through the linked scroll bars.
    const QPoint middle = centre_of(*areas_[0], *panes_[0]);
    for (LoupePane* p : panes_) p->set_zoom(z);
    centre_cell(*areas_[0], *panes_[0], middle);
  });
  connect(grid_, &QCheckBox::toggled, this, [this](bool on) {
    for (LoupePane* p : panes_) p->set_grid(on);
  });
}

void LoupeView::refresh(StudyModel& model) {
  if (!model.has_blocks()) {
    for (LoupePane* p : panes_) p->set_image({});
    input_.reset();
    output_.reset();
    return;
  }
  extent_ = model.extent();
  const picture::ConstMatrixView in = model.input(), out = model.run_output();
  // The input is shared with the model. The output is copied column by column into a matrix of the
  // view's own, so the cell texts and show_cell can still read it after the model moves on.
  input_ = model.pictures().input;
  auto copy = std::make_shared<picture::PictureMatrix>();
  for (int x = 0; x < extent_.width; ++x)
    std::copy(out.column(x), out.column(x) + extent_.height, (*copy)[x].begin());
  output_ = std::move(copy);
  panes_[0]->set_image(gray_image(in));
  panes_[1]->set_image(gray_image(out));
  panes_[2]->set_image(
      to_qimage(core::difference_picture(in, out, 4, core::DifferenceStyle::Gray)));
  // The difference's cells carry the difference itself, not the gray that shows it.
  panes_[2]->set_cell_text([in = input_, out = output_](int x, int y) {
    return QString::number(std::lround((*out)[x][y] - (*in)[x][y]));
  });
  for (LoupePane* p : panes_) p->set_zoom(zoom_->value());
  // A centre set earlier is applied again once the new images are in place.
  apply_centre();
}

void LoupeView::centre_on(int x, int y, const QString& from) {
  // Clicks before any picture, or outside the picture's extent, are ignored.
  if (!input_ || x < 0 || y < 0 || x >= extent_.width || y >= extent_.height) return;
  centre_ = QPoint(x, y);
  for (LoupePane* p : panes_) p->set_mark(centre_);
  // The pending flag lets a view that is hidden now centre itself when shown, through showEvent.
  centre_pending_ = true;
  apply_centre();
  // Once more when the layout has settled: a view just turned to may still gain its scroll bars.
  QTimer::singleShot(0, this, [this] {
    centre_pending_ = true;
    apply_centre();
  });
  // show_cell fills value_text_, which the status message below adds after the centring text.
  show_cell(x, y);
  // from names the view that asked for the centring; without it, the status gives only the
  // position.
  const QString done = from.isEmpty()
                           ? tr8(text::kCentredAt).arg(x).arg(y)
                           : tr8(text::kCentredFrom).arg(from, tr8(text::kLoupe)).arg(x).arg(y);
  emit status(done + tr8(text::kPartGap) + value_text_);
}

void LoupeView::apply_centre() {
  // Nothing happens unless a centre is waiting, the view is visible and there is an image. The
  // flag is cleared only once the centring is actually done.
  if (!centre_pending_ || !isVisible() || panes_[0]->image().isNull()) return;
  centre_pending_ = false;
  for (int i = 0; i < 3; ++i) centre_cell(*areas_[i], *panes_[i], centre_);
}

void LoupeView::showEvent(QShowEvent* event) {
  StudyView::showEvent(event);
  apply_centre();
}

void LoupeView::show_cell(int x, int y) {
  // Outside the picture, or before one is shown, the value text is cleared and the status line
  // empties.
  if (!input_ || x < 0 || y < 0 || x >= extent_.width || y >= extent_.height) {
    value_text_.clear();
  } else {
    const double in = (*input_)[x][y], out = (*output_)[x][y];
    // A position counts as whole when it lies in the area covered by whole blocks: with width 100
    // and 8-sample blocks, x < 96.
    const bool whole = x < extent_.width / kBlock * kBlock && y < extent_.height / kBlock * kBlock;
    value_text_ = tr8(text::kLoupeValue)
                      .arg(x)
                      .arg(y)
                      .arg(x / kBlock)
                      .arg(y / kBlock)
                      .arg(whole ? QString() : tr8(text::kPartBlock))
                      .arg(logged_text(in), logged_text(out), logged_text(out - in));
  }
  emit status(value_text_);
}

bool LoupeView::write_png(const QString& path) const {
  // What the three areas show now, enlarged as shown: the values in the cells, the block grid
  // when it is on, the ring around a clicked spot.
  std::vector<std::pair<QString, QImage>> parts;
  const char* captions[] = {text::kInput, text::kOutput, text::kDifferenceGain4};
  for (int i = 0; i < 3; ++i) {
    const QImage& image = panes_[i]->image();
    if (image.isNull()) return false;
    const int z = panes_[i]->zoom();
    // A scrolled pane sits at a negative position, so its negated position together with the
    // viewport size is the visible rectangle in zoomed pixels, clipped to the zoomed image.
    const QRect seen = QRect(-panes_[i]->pos(), areas_[i]->viewport()->size())
                           .intersected(QRect(QPoint(0, 0), image.size() * z));
    // The visible rectangle is converted to image cells, with its size rounded up. At zoom 4, a
    // visible rectangle starting at x = 10 and 101 wide gives cells from 2, 26 wide. An empty
    // result exports the whole image.
    QRect cells(seen.left() / z, seen.top() / z, (seen.width() + z - 1) / z,
                (seen.height() + z - 1) / z);
    if (cells.isEmpty()) cells = image.rect();
    parts.emplace_back(tr8(captions[i]), panes_[i]->render(cells));
  }
  return side_by_side(parts, 1, font()).save(path, "PNG");
}

}  // namespace blocklab::app::study
