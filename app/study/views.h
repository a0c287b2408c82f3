// The seven views of the study window. Each view reads the model when refreshed, draws itself,
// and writes its exports; its own controls (gain, method, zoom, the mask) ask for a refresh
// through changed(). The window refreshes only the view in sight, so a hidden view costs nothing.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <ostream>

#include "model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace blocklab::app::study {

class ChartPane;
class ImagePane;
class LoupePane;

class StudyView : public QWidget {
  Q_OBJECT

 public:
  enum Export { Png = 1, Svg = 2, Csv = 4 };

  StudyView(int exports, QWidget* parent = nullptr);

  // Recomputes from the model and redraws. May throw the core's errors.
  virtual void refresh(StudyModel& model) = 0;
  // Whether the view shows the families (computed away from the GUI thread).
  virtual bool needs_families() const { return false; }
  // The start of an export's suggested file name.
  virtual QString file_stem() const = 0;
  // The transform the view shows, which its exports are named after; empty when it shows all five.
  virtual std::optional<core::Kind> shown_kind(const StudyModel& model) const {
    return model.settings().kind;
  }
  virtual bool write_png(const QString& path) const = 0;
  virtual bool write_svg(const QString&) const { return false; }
  virtual bool write_csv(const QString&) const { return false; }
  int exports() const { return exports_; }
  // Whether the view now shows something to export in that kind (a picture, a chart's data).
  virtual bool can_export(Export kind) const = 0;
  // Enables the export buttons that have something to write.
  void update_export_buttons();
  // The export buttons, by kind, for tests and shortcuts.
  QToolButton* export_button(Export kind) const;

 signals:
  void changed();
  void status(const QString& text);
  void export_requested(int kind);

 protected:
  QHBoxLayout* controls() const { return controls_; }
  QVBoxLayout* body() const { return body_; }

 private:
  int exports_;
  QHBoxLayout* controls_;
  QVBoxLayout* body_;
  std::array<QToolButton*, 3> buttons_{};
};

// 差異圖: input, output (as Run would draw it) and their difference, with Run's figures and those
// of the code of the same N x N.
class DifferenceView : public StudyView {
  Q_OBJECT
 public:
  explicit DifferenceView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  QString file_stem() const override { return QStringLiteral("difference"); }
  bool write_png(const QString& path) const override;
  bool write_csv(const QString& path) const override;
  bool can_export(Export kind) const override;

  QComboBox* style_box() const { return style_; }
  QComboBox* gain_box() const { return gain_; }
  QComboBox* scale_box() const { return scale_; }
  QString figures_text() const;

 private:
  void show_difference(StudyModel& model, picture::ConstMatrixView in,
                       picture::ConstMatrixView out);
  void show_heat_map(StudyModel& model, picture::ConstMatrixView in, picture::ConstMatrixView out);
  void show_figures(StudyModel& model, picture::ConstMatrixView in, picture::ConstMatrixView out);
  void enable_controls(const StudyModel& model);

  QComboBox* style_;
  QComboBox* gain_;
  QComboBox* scale_;  // the heat map's: its own largest error, or the five transforms' largest
  QLabel* legend_;
  QLabel* note_;
  QLabel* figures_;
  ImagePane* input_;
  ImagePane* output_;
  ImagePane* difference_;
  std::vector<core::RdPoint> row_;
};

// 係數圖: the coefficients of every block as log-magnitude, beside the input, enlarged 1..16
// times in a scroll area with the block grid; where a cell has room it carries its coefficient
// rounded to a whole number (the DFT's its magnitude |c|, which its brightness shows).
class CoefficientView : public StudyView {
  Q_OBJECT
 public:
  explicit CoefficientView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  QString file_stem() const override { return QStringLiteral("coefficients"); }
  bool write_png(const QString& path) const override;
  bool can_export(Export) const override;
  // The status text for the cell (x, y) of the coefficient picture: its block and its value.
  void show_cell(int x, int y);
  QSpinBox* zoom_box() const { return zoom_; }
  LoupePane* coefficient_pane() const { return coefficients_; }
  QScrollArea* coefficient_area() const { return area_; }

 private:
  QSpinBox* zoom_;
  ImagePane* input_;
  QLabel* caption_;
  LoupePane* coefficients_;
  QScrollArea* area_;
  std::shared_ptr<const core::BlockCoefficients> shown_;
};

// 基底圖: the 64 basis pictures of the chosen transform (DFT: real and imaginary parts), or of
// all five in a row.
class BasisView : public StudyView {
  Q_OBJECT
 public:
  explicit BasisView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  QString file_stem() const override { return QStringLiteral("basis"); }
  std::optional<core::Kind> shown_kind(const StudyModel& model) const override;
  bool write_png(const QString& path) const override;
  bool can_export(Export) const override { return true; }
  QCheckBox* all_box() const { return all_; }
  int panes_shown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCheckBox* all_;
  std::vector<ImagePane*> panes_;
};

// 能量集中: the share of block energy in the top-left N x N or the K largest coefficients, or the
// energy left over outside them on a log scale (the default where every share is nearly 100 %).
class CompactionView : public StudyView {
  Q_OBJECT
 public:
  explicit CompactionView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  bool needs_families() const override { return true; }
  QString file_stem() const override { return QStringLiteral("compaction"); }
  std::optional<core::Kind> shown_kind(const StudyModel&) const override { return {}; }
  bool write_png(const QString& path) const override;
  bool write_svg(const QString& path) const override;
  bool write_csv(const QString& path) const override;
  bool can_export(Export) const override { return !family_.empty(); }
  ChartPane* chart() const { return chart_; }
  QComboBox* measure_box() const { return measure_; }
  // 0 the share kept, 1 the energy left over (log scale).
  QComboBox* scale_box() const { return scale_; }

 private:
  void pick_scale();
  QString empty_reason(const StudyModel& model) const;

  QComboBox* measure_;
  QComboBox* scale_;
  bool scale_chosen_ = false;
  ChartPane* chart_;
  std::vector<core::Compaction> family_;
};

// 率失真: PSNR against bits per pixel for the five transforms, by the method chosen here.
class RateDistortionView : public StudyView {
  Q_OBJECT
 public:
  explicit RateDistortionView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  bool needs_families() const override { return true; }
  QString file_stem() const override;
  std::optional<core::Kind> shown_kind(const StudyModel&) const override { return {}; }
  bool write_png(const QString& path) const override;
  bool write_svg(const QString& path) const override;
  bool write_csv(const QString& path) const override;
  bool can_export(Export) const override { return !points_.empty(); }
  ChartPane* chart() const { return chart_; }
  QComboBox* method_box() const { return method_; }
  QCheckBox* jpeg_box() const { return jpeg_; }
  const std::vector<core::RdPoint>& points() const { return points_; }

 private:
  void select_points(const Families& families);

  QComboBox* method_;
  QCheckBox* jpeg_;
  ChartPane* chart_;
  std::vector<core::RdPoint> points_;
};

// The figure lines the views share: a code's rate and distortion over whole blocks, Run's own
// figures over the window's extent, and the notice for rates over few blocks ("" when they are
// enough); and pictures side by side with their captions above, for an export.
QString code_figures_line(const QString& label, const core::Rate& rate, const core::Distortion& d,
                          picture::Extent e);
QString run_figures_line(const core::Distortion& d, picture::Extent e);
QString few_blocks_line(const StudyModel& model);
QImage export_side_by_side(const std::vector<std::pair<QString, QImage>>& parts, const QFont& font);
// Writes a data export through write, in place of any file at path; false when the file cannot be
// written whole.
bool write_text_file(const QString& path, const std::function<void(std::ostream&)>& write);
// A picture for an export, enlarged by the whole factor (never smoothed) that makes a small one
// at least 240 pixels high.
QImage export_scaled(const QImage& picture);

// An 8 x 8 table as a picture: cell [s][t] (at 8 s + t) in column s, row t, as the mask's toggles
// lie; a marked cell is filled with the kept colour, and each shows its text (lines split by \n)
// in the largest type that fits.
QImage grid_image(const std::array<QString, 64>& cells, const std::array<bool, 64>& marked,
                  int cell, const QFont& font);

// 係數遮罩: an 8 x 8 grid of toggles, one per coefficient, each showing its basis picture; the
// picture the code of the mask decodes to and its figures (beside Run's own) follow every click.
// On demand each toggle also shows its place in zig-zag order, and a preset keeps the first K in
// that order.
class MaskView : public StudyView {
  Q_OBJECT
 public:
  explicit MaskView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  QString file_stem() const override { return QStringLiteral("mask"); }
  bool write_png(const QString& path) const override;
  bool write_csv(const QString& path) const override;
  bool can_export(Export) const override { return !row_.empty(); }

  // Sets the toggles to the top-left n x n.
  void reset(int n);
  // Sets the toggles to the first k positions in zig-zag order.
  void keep_zig_zag(int k);
  transform::KeepMask mask() const;
  // The mask as its data file's mask column writes it; set_mask_text takes that text back and
  // refuses (false, nothing changed) any other.
  QString mask_text() const;
  bool set_mask_text(const QString& text);
  int kept_count() const;
  QToolButton* toggle(int s, int t) const { return toggles_[s][t]; }
  QCheckBox* zig_zag_box() const { return zig_zag_; }
  QSpinBox* first_box() const { return first_; }
  QToolButton* first_button() const { return first_button_; }
  QString figures_text() const;

 signals:
  // 重設為 N×N was clicked: the window answers with reset(N) from the form.
  void reset_requested();

 private:
  void set_icons(StudyModel& model);
  void show_icons();
  void set_toggles(const transform::KeepMask& mask);

  std::array<std::array<QToolButton*, 8>, 8> toggles_{};
  QCheckBox* zig_zag_;
  QSpinBox* first_;
  QToolButton* first_button_;
  // Each toggle's basis picture, at full contrast (kept) and faded (dropped), by 8 s + t.
  std::array<std::pair<QImage, QImage>, 64> icons_;
  QLabel* figures_;
  ImagePane* rebuilt_;
  ImagePane* difference_;
  int icons_kind_ = -1;
  std::vector<core::RdPoint> row_;
  transform::KeepMask shown_mask_{};  // the mask of row_
};

// 放大: input, output and difference enlarged 1..16 times side by side, scrolled together, with
// the block grid and the values under the cursor; where a cell has room it carries its gray level
// (the difference's cells the difference, rounded). A click on a spot centres the three on it.
class LoupeView : public StudyView {
  Q_OBJECT
 public:
  explicit LoupeView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  QString file_stem() const override { return QStringLiteral("loupe"); }
  bool write_png(const QString& path) const override;
  bool can_export(Export) const override { return input_ != nullptr; }
  QSpinBox* zoom_box() const { return zoom_; }
  const QString& value_text() const { return value_text_; }
  // The text for the cell (x, y), as the status line shows it.
  void show_cell(int x, int y);
  // Centres the three panes on cell (x, y) and rings it there, saying so in the status line;
  // from names the view the spot was clicked in when that is another one. A cell off the
  // picture is ignored.
  void centre_on(int x, int y, const QString& from = QString());
  QPoint centre() const { return centre_; }
  LoupePane* pane(int i) const { return panes_[i]; }
  QScrollArea* area(int i) const { return areas_[i]; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Scrolls to the centre asked for once the panes are seen at their size.
  void apply_centre();

  QSpinBox* zoom_;
  QCheckBox* grid_;
  std::array<LoupePane*, 3> panes_{};
  std::array<QScrollArea*, 3> areas_{};
  std::shared_ptr<const picture::PictureMatrix> input_, output_;
  picture::Extent extent_;
  QString value_text_;
  QPoint centre_{-1, -1};
  bool centre_pending_ = false;
};

}  // namespace blocklab::app::study
