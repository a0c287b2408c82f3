// The study window's computations on its own copies of the form's state, with what each view
// needs cached until the picture or the settings change: the kernels, the block coefficients of
// each transform, the output a Run would give, and (computed away from the GUI thread) the energy
// compaction and rate-distortion families of all five transforms.
#pragma once

#include <QImage>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "form_state.h"
#include "study/coding.h"
#include "study/figures.h"
#include "study/pictures.h"
#include "study/rate_distortion.h"

namespace blocklab::app::study {

namespace core = blocklab::study;

// What a coding of the picture gives: the decoded cells, the rate of the symbols counted and the
// distortion of their decode. For a mask, distortion.window holds Run's own figures (SUM ERROR,
// PSNR, SNR) of its unrounded rebuild, as the zonal points of the rate-distortion family do.
struct CodingResult {
  core::Coding coding;
  std::shared_ptr<const core::Coded> coded;
  core::Rate rate;
  core::Distortion distortion;
};

// The families that depend on the picture only.
struct Families {
  std::vector<core::Compaction> compaction;  // the five kinds
  std::vector<core::RdPoint> rd;             // five kinds x three methods, uniform steps
  std::vector<core::RdPoint> rd_jpeg;        // the DCT's quantiser with the JPEG table
};

// Computes the families of a picture; safe to run on any thread.
std::shared_ptr<const Families> compute_families(
    std::shared_ptr<const picture::PictureMatrix> input, picture::Extent extent);

class StudyModel {
 public:
  // A picture whose gray levels and extent are those held keeps the results computed from them.
  void set_pictures(FormPictures pictures);
  // Returns true when the settings differ from those held.
  bool set_settings(const FormSettings& settings);

  const FormPictures& pictures() const { return pictures_; }
  const FormSettings& settings() const { return settings_; }
  picture::Extent extent() const { return pictures_.extent; }
  // At least one whole 8x8 block: only then is there anything to transform.
  bool has_blocks() const;
  int whole_blocks() const;
  picture::ConstMatrixView input() const;

  const core::Kernels& kernels(core::Kind kind);
  const core::BlockCoefficients& coefficients(core::Kind kind) {
    return *shared_coefficients(kind);
  }
  std::shared_ptr<const core::BlockCoefficients> shared_coefficients(core::Kind kind);
  // The output matrix a Run with the form's settings would leave: Output_Matrix's copy with every
  // whole block run into it.
  picture::ConstMatrixView run_output();
  // Codes the picture's blocks with the given kind and coding.
  CodingResult code(core::Kind kind, const core::Coding& coding);
  // The code of the top-left keep x keep coefficients, as a point of the rate-distortion family:
  // from the family when it is there, else coded now.
  core::RdPoint zonal_point(core::Kind kind, int keep);

  // The families, once computed for the picture held.
  const std::shared_ptr<const Families>& families() const { return families_; }
  void set_families(std::shared_ptr<const Families> families) { families_ = std::move(families); }
  // Bumped by every change of picture: a family computed for an older one is dropped.
  int picture_generation() const { return generation_; }

 private:
  FormPictures pictures_;
  FormSettings settings_;
  int generation_ = 0;
  std::array<std::unique_ptr<core::Kernels>, 5> kernels_;
  std::array<std::shared_ptr<const core::BlockCoefficients>, 5> coefficients_;
  std::unique_ptr<picture::PictureMatrix> run_output_;
  bool run_output_valid_ = false;
  std::shared_ptr<const Families> families_;
};

// Pictures as Qt images (deep copies).
QImage to_qimage(const core::Image& image);
// A matrix over an extent in gray bytes, as Run draws it (values wrap modulo 256).
QImage gray_image(picture::ConstMatrixView m);

}  // namespace blocklab::app::study
