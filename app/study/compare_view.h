// 五種比較: the five transforms side by side on one slide, drawn the same on screen and in its
// exports (1920 x 1080). Four ways to compare them:
// - 同 N: the code of the top-left N x N (the form's N) of each, its rebuilt picture and its
//   |error| on one scale shared by the five (the largest |error| of them), with its rate (bits
//   per pixel of its symbols) and the PSNR of its decode over whole blocks under each;
// - 同位元率: the same, each transform at the setting of the chosen method (uniform step or K
//   largest) of the rate-distortion family whose rate is nearest a target, which it names;
// - 係數平均: the mean |coefficient| of each of the 64 positions over all whole blocks, as 8 x 8
//   maps on one logarithmic colour scale, the value under the cursor in the status line;
// - 主視窗數字: a table of what the main window's Analyse logs after a Run of each transform at
//   the form's N (over its whole extent) beside the same rebuild's figures over whole blocks,
//   with the sentence that says why they differ.
#pragma once

#include <QImage>
#include <QStringList>
#include <vector>

#include "study/comparison.h"
#include "views.h"

class QDoubleSpinBox;
class QPainter;

namespace blocklab::app::study {

class CompareView : public StudyView {
  Q_OBJECT
 public:
  enum Mode { EqualN, EqualRate, Means, WindowFigures };
  static constexpr QSize kSlide{1920, 1080};

  explicit CompareView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  bool needs_families() const override;
  QString file_stem() const override;
  std::optional<core::Kind> shown_kind(const StudyModel&) const override { return {}; }
  bool write_png(const QString& path) const override;
  bool write_svg(const QString& path) const override;
  bool write_csv(const QString& path) const override;
  bool can_export(Export kind) const override;

  QComboBox* mode_box() const { return mode_; }
  QComboBox* method_box() const { return method_; }
  QDoubleSpinBox* target_box() const { return target_; }

  // What the slide shows, as text: one line per transform (its caption under the pictures, its
  // map's direct current mean, or its row of the table), then the legend or the sentence.
  QStringList figure_lines() const;
  // The mean map of kind, when the maps are shown.
  const core::MeanMagnitudes* means(core::Kind kind) const;
  // Draws the slide into a painter whose device is kSlide in size.
  void paint_slide(QPainter& p) const;
  // Where the slide point falls, as the status line says it (a map cell's mean), or "".
  QString point_text(QPointF slide_point) const;

 private:
  struct Panel {
    core::Kind kind = core::Kind::Dft;
    QString setting;  // what setting it got, at equal rate
    bool coded = false;
    core::Rate rate;
    core::Distortion distortion;
    std::shared_ptr<const core::Coded> code;
    QImage rebuilt, error;
  };

  static QStringList caption(const Panel& panel);
  void clear();
  void show_codes(StudyModel& model, Mode mode);
  void add_panel(StudyModel& model, core::Kind kind, const core::Coding& coding, QString setting);
  void draw_errors(StudyModel& model);
  void show_means(StudyModel& model);
  void show_window_figures(StudyModel& model);
  void update_controls();

  void paint_codes(QPainter& p) const;
  void paint_means(QPainter& p) const;
  void paint_table(QPainter& p) const;
  void paint_note(QPainter& p, const QString& text, QRectF box) const;

  QComboBox* mode_;
  QComboBox* method_;
  QDoubleSpinBox* target_;
  QWidget* slide_;

  // What is shown now, for the mode it was made for.
  Mode shown_ = EqualN;
  QString title_, legend_, message_;
  std::vector<Panel> panels_;
  double full_scale_ = 0.0;
  std::vector<core::RdPoint> rows_;  // the data file of the codes
  std::vector<core::MeanMagnitudes> means_;
  core::LogScale scale_;
  std::vector<core::RunFigures> run_rows_;
  std::vector<QStringList> table_;  // header, then a row per transform
  int form_row_ = 0;                // the row of the form's transform in table_
  int keep_ = 0;
};

}  // namespace blocklab::app::study
