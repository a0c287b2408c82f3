// The coding view; see coding_view.h. A control change codes the picture once through the model
// (whose coefficients are cached per kind); a hover only redraws the two block tables.
#include "coding_view.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "app/i18n/language.h"
#include "image_pane.h"
#include "study_texts.h"
#include "style.h"

namespace blocklab::app::study {
namespace {

using core::kBlock;
using core::kCoefficients;

// Every text of this view is translated under kStudyContext.
QString tr8(const char* s) { return ui_text(kStudyContext, s); }

constexpr int kTableCell = 36;  // pixels per cell of the tables, on screen and in the PNG
constexpr int kStartGain = 4;   // the difference view's own starting gain

// A number for a table cell: whole numbers as they are, others to three significant digits.
QString cell_text(double v) {
  // Whole numbers print without exponent or decimals (16.0 gives "16"); the 1e6 bound keeps the
  // cast in range, and NaN fails the equality and goes to 'g' (12.345 gives "12.3", 2e6 gives
  // "2e+06").
  if (v == std::round(v) && std::fabs(v) < 1e6) return QString::number(static_cast<long long>(v));
  return QString::number(v, 'g', 3);
}

QLabel* caption_label() {
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

QLabel* table_label() {
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

QVBoxLayout* captioned(QLabel* caption, QLabel* table) {
  auto* column = new QVBoxLayout;
  column->addWidget(caption);
  // The table takes the column's spare height; the caption keeps its own.
  column->addWidget(table, 1);
  return column;
}

}  // namespace

CodingView::CodingView(QWidget* parent) : StudyView(Png | Csv, parent) {
  transform_ = new QComboBox;
  // Item 0 stands for the form's transform; items from 1 on follow core::kKinds in order, which
  // chosen_kind relies on when it reads index i as kKinds[i - 1].
  transform_->addItem(QString());  // the form's, named on refresh
  for (const core::Kind kind : core::kKinds) transform_->addItem(kind_name(static_cast<int>(kind)));
  method_ = new QComboBox;
  // This order is what show_settings and chosen_coding compare currentIndex with: FromMask, Zonal,
  // Largest, Step, then the quality item, which chosen_coding reaches as its default.
  method_->addItems({tr8(text::kByMask), tr8(text::kByZone), tr8(text::kByLargest),
                     tr8(text::kByStep), tr8(text::kByQuality)});
  keep_ = new QSpinBox;
  // N runs from one row and column up to the whole block.
  keep_->setRange(1, kBlock);
  keep_->setValue(3);
  keep_->setPrefix(QStringLiteral("N = "));
  largest_ = new QSpinBox;
  largest_->setRange(1, kCoefficients);
  largest_->setValue(8);
  largest_->setPrefix(QStringLiteral("K = "));
  step_ = new QDoubleSpinBox;
  step_->setRange(0.25, 256.0);
  step_->setDecimals(2);
  step_->setValue(16.0);
  step_->setPrefix(QStringLiteral("Δ = "));
  quality_ = new QSpinBox;
  quality_->setRange(1, 100);
  quality_->setValue(50);
  quality_->setPrefix(QStringLiteral("Q = "));
  gain_ = new QComboBox;
  for (const int g : core::kGains) gain_->addItem(QStringLiteral("×%1").arg(g), g);
  // findData gives -1 if kStartGain is not among core::kGains, and the box then starts with no
  // gain chosen.
  gain_->setCurrentIndex(gain_->findData(kStartGain));
  controls()->addWidget(new QLabel(tr8(text::kTransform)));
  controls()->addWidget(transform_);
  controls()->addWidget(new QLabel(tr8(text::kMethod)));
  controls()->addWidget(method_);
  for (QWidget* w : {static_cast<QWidget*>(keep_), static_cast<QWidget*>(largest_),
                     static_cast<QWidget*>(step_), static_cast<QWidget*>(quality_)})
    controls()->addWidget(w);
  controls()->addWidget(new QLabel(tr8(text::kGain)));
  controls()->addWidget(gain_);
  controls()->addStretch(1);
  // Every control change is forwarded as StudyView::changed; nothing is coded until refresh is
  // called.
  for (QComboBox* box : {transform_, method_, gain_})
    connect(box, &QComboBox::currentIndexChanged, this, &StudyView::changed);
  for (QSpinBox* box : {keep_, largest_, quality_})
    connect(box, &QSpinBox::valueChanged, this, &StudyView::changed);
  connect(step_, &QDoubleSpinBox::valueChanged, this, &StudyView::changed);
  connect(method_, &QComboBox::currentIndexChanged, this, &CodingView::show_settings);
  // At start the method is item 0, the mask view's mask, so all four settings start hidden.
  show_settings();

  input_ = new ImagePane(tr8(text::kInput));
  rebuilt_ = new ImagePane(tr8(text::kRebuilt));
  difference_ = new ImagePane;
  auto* pictures = new QHBoxLayout;
  for (ImagePane* pane : {input_, rebuilt_, difference_}) {
    pictures->addWidget(pane, 1);
    // A hover on any of the three panes picks the block under it in the tables.
    connect(pane, &ImagePane::hovered, this, &CodingView::show_block_at);
  }
  body()->addLayout(pictures, 1);
  table_caption_ = caption_label();
  table_view_ = table_label();
  symbols_caption_ = caption_label();
  symbols_view_ = table_label();
  decoded_caption_ = caption_label();
  decoded_view_ = table_label();
  auto* tables = new QHBoxLayout;
  tables->addLayout(captioned(table_caption_, table_view_));
  tables->addLayout(captioned(symbols_caption_, symbols_view_));
  tables->addLayout(captioned(decoded_caption_, decoded_view_));
  body()->addLayout(tables);
  auto* hint = new QLabel(tr8(text::kHoverBlock));
  body()->addWidget(hint);
  figures_ = new QLabel;
  figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  figures_->setWordWrap(true);
  body()->addWidget(figures_);
}

// Only the setting of the method chosen shows.
void CodingView::show_settings() {
  const int m = method_->currentIndex();
  keep_->setVisible(m == Zonal);
  largest_->setVisible(m == Largest);
  step_->setVisible(m == Step);
  quality_->setVisible(m == Quality);
}

// The mask view's mask is this view's when chosen: a change of it asks for a refresh here too.
void CodingView::follow_mask_view() {
  // Found once and kept; until a MaskView exists in the window, each refresh searches again.
  if (mask_view_) return;
  if (QWidget* top = window()) mask_view_ = top->findChild<MaskView*>();
  if (mask_view_)
    connect(mask_view_, &StudyView::changed, this, [this] {
      // A change in the mask view is passed on only while this view codes by its mask, so other
      // methods are not recoded for it.
      if (method_->currentIndex() == FromMask) emit changed();
    });
}

core::Kind CodingView::chosen_kind(const StudyModel& model) const {
  const int i = transform_->currentIndex();
  // Index 0, or -1 for an empty box, means the form's own kind.
  return i <= 0 ? model.settings().kind : core::kKinds[static_cast<std::size_t>(i - 1)];
}

// The coding the controls choose; empty for the JPEG table with a kind other than the DCT.
std::optional<core::Coding> CodingView::chosen_coding(const StudyModel& model) const {
  core::Coding c;
  switch (method_->currentIndex()) {
    case FromMask:
      // With no mask view found, the zonal mask of the form's N is used.
      c.mask = mask_view_ ? mask_view_->mask() : transform::zonal_mask(model.settings().keep);
      break;
    case Zonal:
      c.mask = transform::zonal_mask(keep_->value());
      break;
    case Largest:
      c.method = core::Method::Threshold;
      c.largest = largest_->value();
      break;
    case Step:
      c.method = core::Method::Quantise;
      c.step = step_->value();
      break;
    // Reached for the quality item and for any other index.
    default:
      // The JPEG table applies to the DCT only; for any other kind refresh clears the view and
      // says why.
      if (chosen_kind(model) != core::Kind::Dct) return std::nullopt;
      c.method = core::Method::Quantise;
      c.quantiser = core::Quantiser::JpegTable;
      c.quality = quality_->value();
  }
  return c;
}

void CodingView::clear(const QString& why) {
  // Without a result the exports return false and the block tables read zeros.
  result_.reset();
  for (ImagePane* pane : {input_, rebuilt_, difference_}) pane->set_image({});
  for (QLabel* label : {table_view_, symbols_view_, decoded_view_, table_caption_, symbols_caption_,
                        decoded_caption_})
    label->clear();
  figures_->setText(why);
}

void CodingView::refresh(StudyModel& model) {
  follow_mask_view();
  // Item 0 is renamed on each refresh, so it names the form's transform as it is now.
  transform_->setItemText(
      0, tr8(text::kFormTransform).arg(kind_name(static_cast<int>(model.settings().kind))));
  kind_ = chosen_kind(model);
  // With no whole block there is nothing to code; the message tells a missing picture apart from
  // one without a whole block.
  if (!model.has_blocks()) {
    clear(
        tr8(model.pictures().source == GraySource::None ? text::kNoPicture : text::kNoWholeBlock));
    return;
  }
  const std::optional<core::Coding> coding = chosen_coding(model);
  if (!coding) {
    clear(tr8(text::kJpegUnavailable).arg(kind_name(static_cast<int>(kind_))));
    // Only this refusal is also sent as a status line.
    emit status(figures_->text());
    return;
  }
  // Codes once per refresh; a later hover reuses result_ and codes nothing.
  result_ = model.code(kind_, *coding);
  extent_ = model.extent();
  whole_blocks_ = model.whole_blocks();
  const picture::ConstMatrixView out = result_->coded->output.view();
  // The gain is the item's data, not its "×g" text.
  const int gain = gain_->currentData().toInt();
  input_->set_image(gray_image(model.input()));
  rebuilt_->set_image(gray_image(out));
  difference_->set_caption(tr8(text::kDifferenceGain).arg(gain));
  difference_->set_image(
      to_qimage(core::difference_picture(model.input(), out, gain, core::DifferenceStyle::Gray)));
  const bool quantised = coding->method == core::Method::Quantise;
  QStringList shown{code_figures_line(tr8(quantised ? text::kCodeQuantised : text::kCodeKept),
                                      result_->rate, result_->distortion, extent_)};
  // The run line is added for mask codings only.
  if (coding->method == core::Method::Mask) shown << run_figures_line(result_->distortion, extent_);
  shown << few_blocks_line(model);
  // Lines that came back empty are dropped, so no blank line shows.
  shown.removeAll(QString());
  figures_->setText(shown.join(QLatin1Char('\n')));
  const auto& c = *result_->coded;
  // Keeps the block last chosen, clamped into the new grid: block (9, 4) on a grid 6 across and 5
  // down becomes (5, 4).
  block_ = QPoint(std::min(block_.x(), c.kept.across - 1), std::min(block_.y(), c.kept.down - 1));
  fill_table(model);
  show_tables();
}

// The table beside the pictures: the steps of a quantiser, the mask's kept positions, or how
// often each position is among a block's K largest.
void CodingView::fill_table(StudyModel& model) {
  const core::Coding& coding = result_->coding;
  // Zeroed first, because the threshold case only adds to it.
  table_.fill(0.0);
  switch (coding.method) {
    case core::Method::Quantise:
      table_ = core::quantiser_steps(coding);
      break;
    case core::Method::Mask:
      // Position p is the mask's entry at row p / kBlock, column p % kBlock.
      for (int p = 0; p < kCoefficients; ++p) table_[p] = coding.mask[p / kBlock][p % kBlock];
      break;
    case core::Method::Threshold: {
      // A block keeps the positions whose magnitude ranks below K (a DFT pair together).
      const auto ranks = core::magnitude_ranks(model.coefficients(kind_));
      const int blocks = result_->coded->kept.blocks();
      // Each block where position p ranks below K adds 100 / blocks, so the cell is the percentage
      // of blocks keeping p: kept in 3 of 4 blocks, it reads 75.
      for (int b = 0; b < blocks; ++b)
        for (int p = 0; p < kCoefficients; ++p)
          if (ranks[static_cast<std::size_t>(kCoefficients * b + p)] < coding.largest)
            table_[p] += 100.0 / blocks;
      break;
    }
  }
}

QString CodingView::table_caption() const {
  switch (result_->coding.method) {
    case core::Method::Quantise:
      return tr8(text::kStepTable);
    case core::Method::Mask:
      return tr8(text::kKeptPositions);
    default:
      return tr8(text::kKeptShare);
  }
}

QImage CodingView::table_image() const {
  std::array<QString, kCoefficients> cells;
  std::array<bool, kCoefficients> marked{};
  const bool mask = result_->coding.method == core::Method::Mask;
  for (int p = 0; p < kCoefficients; ++p) {
    // Quantiser steps are never marked; for masks and shares, a positive cell is.
    marked[p] = table_[p] > 0.0 && result_->coding.method != core::Method::Quantise;
    // Mask cells show no number: the mark alone tells a kept position.
    cells[p] = mask ? QString() : cell_text(table_[p]);
  }
  return grid_image(cells, marked, kTableCell, font());
}

std::array<double, kCoefficients> CodingView::block_symbols(bool imaginary) const {
  std::array<double, kCoefficients> out{};
  if (!result_) return out;
  const core::Coded& c = *result_->coded;
  // Blocks are numbered down each column first: with 5 blocks down, block (2, 3) is 2 × 5 + 3 =
  // 13, as in block_decoded and show_block_at.
  const int b = block_.x() * c.kept.down + block_.y();
  // A complex kind interleaves each position's real and imaginary symbols, so one position takes
  // two slots.
  const int per = c.kept.complex() ? 2 : 1;
  // A real kind has no imaginary part: all zeros.
  if (imaginary && per == 1) return out;
  for (int p = 0; p < kCoefficients; ++p)
    out[p] =
        c.symbols[static_cast<std::size_t>(per * (kCoefficients * b + p) + (imaginary ? 1 : 0))];
  return out;
}

std::array<double, kCoefficients> CodingView::block_decoded(bool imaginary) const {
  std::array<double, kCoefficients> out{};
  if (!result_) return out;
  const core::BlockCoefficients& kept = result_->coded->kept;
  if (imaginary && !kept.complex()) return out;
  // Decoded values keep real and imaginary parts in separate arrays, unlike the interleaved
  // symbols.
  const auto& values = imaginary ? kept.im : kept.re;
  const int b = block_.x() * kept.down + block_.y();
  for (int p = 0; p < kCoefficients; ++p)
    out[p] = values[static_cast<std::size_t>(kCoefficients * b + p)];
  return out;
}

// A block's symbols or decoded coefficients; the non-zero symbols are marked in both.
QImage CodingView::block_image(bool decoded) const {
  const auto re = decoded ? block_decoded() : block_symbols();
  const auto im = decoded ? block_decoded(true) : block_symbols(true);
  // The marks always come from the symbols, so the symbol and decoded tables mark the same
  // positions.
  const auto re_symbols = block_symbols(), im_symbols = block_symbols(true);
  const bool complex = result_->coded->kept.complex();
  std::array<QString, kCoefficients> cells;
  std::array<bool, kCoefficients> marked{};
  for (int p = 0; p < kCoefficients; ++p) {
    // A complex cell holds the real part over the imaginary.
    cells[p] = complex ? cell_text(re[p]) + QLatin1Char('\n') + cell_text(im[p]) : cell_text(re[p]);
    marked[p] = re_symbols[p] != 0.0 || im_symbols[p] != 0.0;
  }
  return grid_image(cells, marked, kTableCell, font());
}

void CodingView::show_tables() {
  // The complex note is appended to both block captions.
  const QString complex = result_->coded->kept.complex() ? tr8(text::kComplexCells) : QString();
  table_caption_->setText(table_caption());
  table_view_->setPixmap(QPixmap::fromImage(table_image()));
  symbols_caption_->setText(tr8(text::kBlockSymbols).arg(block_.x()).arg(block_.y()) + complex);
  symbols_view_->setPixmap(QPixmap::fromImage(block_image(false)));
  decoded_caption_->setText(tr8(text::kBlockDecoded).arg(block_.x()).arg(block_.y()) + complex);
  decoded_view_->setPixmap(QPixmap::fromImage(block_image(true)));
}

void CodingView::show_block_at(int x, int y) {
  // Nothing is picked before a code exists or for negative coordinates.
  if (!result_ || x < 0 || y < 0) return;
  const auto& kept = result_->coded->kept;
  // Pixels beyond the grid of whole blocks belong to no block and are ignored.
  if (x >= kept.across * kBlock || y >= kept.down * kBlock) return;
  const QPoint block(x / kBlock, y / kBlock);
  const int b = block.x() * kept.down + block.y();
  // The status follows every hover, with the block's count from nonzero; the tables are redrawn
  // only when the block changes.
  emit status(tr8(text::kBlockStatus)
                  .arg(x)
                  .arg(y)
                  .arg(block.x())
                  .arg(block.y())
                  .arg(result_->coded->nonzero[static_cast<std::size_t>(b)]));
  if (block == block_) return;
  block_ = block;
  show_tables();
}

QString CodingView::figures_text() const { return figures_->text(); }

// The data row of the code shown, as `blocklab-cli code` writes it.
core::RdPoint CodingView::point() const {
  // Needs a result; write_csv, its caller here, checks for one first.
  return core::point_of(kind_, result_->coding, result_->rate, result_->distortion);
}

bool CodingView::write_png(const QString& path) const {
  if (!result_) return false;
  // The export holds the rebuilt and difference pictures and the three tables; the input picture
  // is left out.
  return export_side_by_side({{rebuilt_->caption(), export_scaled(rebuilt_->image())},
                              {difference_->caption(), export_scaled(difference_->image())},
                              {table_caption_->text(), table_image()},
                              {symbols_caption_->text(), block_image(false)},
                              {decoded_caption_->text(), block_image(true)}},
                             font())
      .save(path, "PNG");
}

bool CodingView::write_csv(const QString& path) const {
  if (!result_) return false;
  return write_text_file(path, [this](std::ostream& out) {
    // A mask coding writes the mask with its data row; every other method writes that single row
    // alone.
    if (result_->coding.method == core::Method::Mask)
      core::write_mask_csv(out, point(), result_->coding.mask);
    else
      core::write_rd_csv(out, {point()});
  });
}

}  // namespace blocklab::app::study
