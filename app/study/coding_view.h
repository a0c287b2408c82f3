// 編碼: the quantiser seen, not only plotted. The picture coded by one of the study's methods (the
// mask view's mask, the top-left N x N, the K largest of each block, a uniform step or the JPEG
// table at a quality) with the transform chosen here (the form's by default): the rebuilt picture,
// its difference on the difference view's mid-gray + gain scale, the step table in use (or which
// positions are kept), the symbols sent for the block under the cursor and the coefficients they
// decode to, and the figures of StudyModel::code: the rate (the zeroth-order entropy of each
// position's symbols across the blocks, per pixel; the non-zero symbols per block) and the
// distortion of exactly that decode over whole blocks (MSE, PSNR with peak 255).
#pragma once

#include <array>
#include <optional>

#include "views.h"

class QDoubleSpinBox;

namespace blocklab::app::study {

class CodingView : public StudyView {
  Q_OBJECT

 public:
  // The methods, in the method box's order.
  enum Method { FromMask, Zonal, Largest, Step, Quality, kMethods };

  explicit CodingView(QWidget* parent = nullptr);
  void refresh(StudyModel& model) override;
  QString file_stem() const override { return QStringLiteral("coding"); }
  std::optional<core::Kind> shown_kind(const StudyModel&) const override { return kind_; }
  bool write_png(const QString& path) const override;
  bool write_csv(const QString& path) const override;
  bool can_export(Export) const override { return result_.has_value(); }

  QComboBox* transform_box() const { return transform_; }
  QComboBox* method_box() const { return method_; }
  QSpinBox* keep_box() const { return keep_; }
  QSpinBox* largest_box() const { return largest_; }
  QDoubleSpinBox* step_box() const { return step_; }
  QSpinBox* quality_box() const { return quality_; }
  QComboBox* gain_box() const { return gain_; }

  // The code shown, or empty when the choice gives none (no picture, the JPEG table for a kind
  // other than the DCT).
  const std::optional<CodingResult>& result() const { return result_; }
  core::Kind kind() const { return kind_; }
  // What the table beside the pictures holds, by 8 s + t: the quantiser's steps, or for a mask 1
  // where kept, or for the K largest the share of blocks that keep each position (per cent).
  const std::array<double, core::kCoefficients>& table() const { return table_; }
  // The block the symbol tables show, as (column, row) of blocks.
  QPoint block() const { return block_; }
  // The symbols sent for that block and the coefficients they decode to, by 8 s + t (for the
  // DFT the real parts; imaginary_* the imaginary ones).
  std::array<double, core::kCoefficients> block_symbols(bool imaginary = false) const;
  std::array<double, core::kCoefficients> block_decoded(bool imaginary = false) const;
  QString figures_text() const;
  // Shows the tables of the block holding the cell (x, y) of the pictures.
  void show_block_at(int x, int y);

 private:
  core::Kind chosen_kind(const StudyModel& model) const;
  std::optional<core::Coding> chosen_coding(const StudyModel& model) const;
  void follow_mask_view();
  void show_settings();
  void clear(const QString& why);
  void fill_table(StudyModel& model);
  void show_tables();
  QImage table_image() const;
  QImage block_image(bool decoded) const;
  QString table_caption() const;
  core::RdPoint point() const;

  QComboBox* transform_;
  QComboBox* method_;
  QSpinBox* keep_;
  QSpinBox* largest_;
  QDoubleSpinBox* step_;
  QSpinBox* quality_;
  QComboBox* gain_;
  ImagePane* input_;
  ImagePane* rebuilt_;
  ImagePane* difference_;
  QLabel* table_caption_;
  QLabel* table_view_;
  QLabel* symbols_caption_;
  QLabel* symbols_view_;
  QLabel* decoded_caption_;
  QLabel* decoded_view_;
  QLabel* figures_;
  const MaskView* mask_view_ = nullptr;

  std::optional<CodingResult> result_;
  core::Kind kind_ = core::Kind::Dft;
  int whole_blocks_ = 0;
  picture::Extent extent_;
  std::array<double, core::kCoefficients> table_{};
  QPoint block_;
};

}  // namespace blocklab::app::study
