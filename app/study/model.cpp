// The study window's model; see model.h.
#include "model.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <iterator>
#include <thread>

#include "picture/gray.h"
#include "support/threads.h"

namespace blocklab::app::study {

// The families come in seven independent parts: the rate-distortion points of each kind, the
// DCT's with the JPEG table, and the compaction of all five. Up to two threads take the parts in
// turn, the costliest first (the DFT's complex blocks), which brings a new picture's charts in
// about half the time on two cores; the points keep the kinds' order.
std::shared_ptr<const Families> compute_families(
    std::shared_ptr<const picture::PictureMatrix> input, picture::Extent extent) {
  // The result is built as a mutable Families and returned as shared_ptr<const Families>. Each
  // part writes only its own field or slot of it.
  auto out = std::make_shared<Families>();
  const picture::ConstMatrixView in = picture::view(*input, extent);
  constexpr int kKindCount = static_cast<int>(std::size(core::kKinds));
  // Part indices are 0 to kKindCount-1 for the per-kind rate-distortion runs, then the JPEG run,
  // then the compaction. With five kinds that gives 0–4, 5 and 6: seven parts.
  constexpr int kJpeg = kKindCount, kCompaction = kKindCount + 1, kParts = kKindCount + 2;
  // There is one vector per kind, so threads never append to a shared vector. The vectors are
  // joined in kind order at the end.
  std::array<std::vector<core::RdPoint>, kKindCount> rd;
  // A part's exception is stored rather than left to escape the worker. The remaining parts still
  // run, and the failure reaches the caller's thread.
  std::array<std::exception_ptr, kParts> failed;
  const auto part = [&](int i) {
    try {
      if (i == kCompaction) {
        out->compaction =
            core::compaction_family(in, {std::begin(core::kKinds), std::end(core::kKinds)});
      } else if (i == kJpeg) {
        core::RdOptions jpeg;
        jpeg.kinds = {core::Kind::Dct};
        jpeg.methods = {core::Method::Quantise};
        jpeg.jpeg_for_dct = true;
        out->rd_jpeg = core::rate_distortion(in, jpeg);
      } else {
        core::RdOptions options;
        options.kinds = {core::kKinds[i]};
        rd[i] = core::rate_distortion(in, options);
      }
    } catch (...) {
      failed[i] = std::current_exception();
    }
  };
  std::atomic<int> next{0};
  // hardware_concurrency() may report 0 when unknown; the clamp turns that into one thread and
  // caps larger counts at two.
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2);
  support::in_parts(threads, 1, threads, [&](int, int) {
    // Each next++ hands out a distinct index, so every part runs exactly once. With two threads,
    // one takes 0 and the other 1, and whichever finishes first takes 2.
    for (int i = next++; i < kParts; i = next++) part(i);
  });
  // Only the first failure in part order is rethrown; any others are dropped.
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
  // Appending in array order keeps the points grouped by kind, whichever thread finished first.
  for (auto& points : rd) out->rd.insert(out->rd.end(), points.begin(), points.end());
  return out;
}

void StudyModel::set_pictures(FormPictures pictures) {
  // Equal contents count as the same input even when the matrix object is new. Both pointers must
  // be set for this to hold.
  const bool same_input = pictures_.input && pictures.input &&
                          pictures.extent == pictures_.extent &&
                          *pictures.input == *pictures_.input;
  const GraySource source = pictures.source;
  if (same_input) {
    // Run changed only the output matrix, or Gray/Load wrote the levels already studied.
    pictures_.output = std::move(pictures.output);
    pictures_.source = source;
    pictures_.whole = pictures.whole;
    // The coefficients, families and generation stay. Only the run output, which is built on the
    // output matrix, is redone on next use.
    run_output_valid_ = false;
    return;
  }
  pictures_ = std::move(pictures);
  // The new generation lets a families computation for the old picture be dropped. The kernels
  // stay, since they depend on the kind alone.
  ++generation_;
  for (auto& c : coefficients_) c.reset();
  run_output_valid_ = false;
  families_.reset();
}

bool StudyModel::set_settings(const FormSettings& settings) {
  if (settings == settings_) return false;
  settings_ = settings;
  // Settings feed only the run output; coefficients and families stay.
  run_output_valid_ = false;
  return true;
}

bool StudyModel::has_blocks() const {
  return pictures_.input && extent().width >= transform::kBlock &&
         extent().height >= transform::kBlock;
}

int StudyModel::whole_blocks() const {
  // Integer division drops partial blocks: with 8x8 blocks, 20x17 gives 2 x 2 = 4.
  return has_blocks() ? (extent().width / transform::kBlock) * (extent().height / transform::kBlock)
                      : 0;
}

picture::ConstMatrixView StudyModel::input() const {
  // Needs a picture set: the input pointer is dereferenced unchecked.
  return picture::view(*pictures_.input, extent());
}

const core::Kernels& StudyModel::kernels(core::Kind kind) {
  auto& k = kernels_.at(static_cast<std::size_t>(kind));
  if (!k) k = std::make_unique<core::Kernels>(core::kernels_of(kind));
  return *k;
}

std::shared_ptr<const core::BlockCoefficients> StudyModel::shared_coefficients(core::Kind kind) {
  auto& c = coefficients_.at(static_cast<std::size_t>(kind));
  // Computed on first request per kind. Handing out a shared_ptr lets a holder keep it alive after
  // set_pictures resets the slot.
  if (!c)
    c = std::make_shared<const core::BlockCoefficients>(
        core::forward_blocks(input(), kernels(kind)));
  return c;
}

picture::ConstMatrixView StudyModel::run_output() {
  if (!run_output_) run_output_ = std::make_unique<picture::PictureMatrix>();
  if (!run_output_valid_) {
    *run_output_ = *pictures_.output;
    const core::Kernels& k = kernels(settings_.kind);
    transform::RealMatrix8 work{}, coefficient{};
    transform::ComplexMatrix8 complex_work{}, complex_coefficient{};
    transform::Scratch scratch{work, coefficient, complex_work, complex_coefficient};
    const transform::Settings run{
        settings_.kind, settings_.mode, settings_.keep, settings_.plus, {}};
    transform::run_blocks(input(), picture::view(*run_output_, extent()), k.refs(), run, scratch);
    run_output_valid_ = true;
  }
  return picture::view(std::as_const(*run_output_), extent());
}

CodingResult StudyModel::code(core::Kind kind, const core::Coding& coding) {
  CodingResult r;
  r.coding = coding;
  auto coded =
      std::make_shared<core::Coded>(core::code_blocks(coefficients(kind), kernels(kind), coding));
  r.rate = core::rate_of(*coded);
  r.distortion = core::distortion_of(input(), coded->output.view(), false);
  if (coding.method == core::Method::Mask)
    core::add_run_figures(input(), coefficients(kind), kernels(kind), coding.mask, r.distortion);
  r.coded = std::move(coded);
  return r;
}

core::RdPoint StudyModel::zonal_point(core::Kind kind, int keep) {
  // Searches the family for the mask point whose setting equals keep, once families are set.
  if (families_)
    for (const core::RdPoint& p : families_->rd)
      if (p.kind == kind && p.method == core::Method::Mask && p.setting == keep) return p;
  core::Coding zonal;
  zonal.mask = transform::zonal_mask(keep);
  // Without a family entry, the zonal code is computed now, on the calling thread.
  const CodingResult r = code(kind, zonal);
  return core::point_of(kind, zonal, r.rate, r.distortion);
}

QImage to_qimage(const core::Image& image) {
  const QImage::Format format =
      image.channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
  QImage out(image.width, image.height, format);
  const int bytes = image.width * image.channels;
  // Copied row by row because QImage aligns scan lines to 32 bits. For example, a 3-pixel gray row
  // holds 3 bytes in a 4-byte line.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(out.scanLine(y), image.row(y), static_cast<std::size_t>(bytes));
  return out;
}

QImage gray_image(picture::ConstMatrixView m) {
  QImage out(m.width, m.height, QImage::Format_Grayscale8);
  for (int y = 0; y < m.height; ++y) {
    uchar* line = out.scanLine(y);
    for (int x = 0; x < m.width; ++x) line[x] = picture::gray_byte(m(x, y));
  }
  return out;
}

}  // namespace blocklab::app::study
