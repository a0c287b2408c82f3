// Each command follows its window handler step by step, so a failure stops it at the same step
// and with the same text, and the lines logged before the failure are the window's lines.
#include "cli/session.h"

#include <utility>

#include "cli/progress.h"
#include "picture/gray.h"
#include "picture/texts.h"
#include "transform/kernels.h"

namespace blocklab::cli {

namespace {
// One call over the whole extent, as the window makes it; the pipeline spreads a large picture
// over the cores itself.
void run_pipeline(picture::ConstMatrixView in, picture::MatrixView out,
                  const transform::KernelRefs& kernels, const transform::Settings& settings) {
  transform::RealMatrix8 work{}, coefficient{};
  transform::ComplexMatrix8 complex_work{}, complex_coefficient{};
  transform::Scratch scratch{work, coefficient, complex_work, complex_coefficient};
  transform::run_blocks(in, out, kernels, settings, scratch);
}
}  // namespace

// The window's two fixed matrices (zero at start), or two sized to the picture.
struct Session::Matrices {
  std::unique_ptr<picture::PictureMatrix> fixed_in, fixed_out;
  picture::DynamicMatrix full_in, full_out;
  transform::RealMatrix8 kernel{};
  transform::ComplexMatrix8 forward{}, inverse{};
  picture::GrayTables gray_tables;
};

Session::Session(bool full_size, LogSink log, analysis::NoticeSink notice)
    : full_size_(full_size),
      log_(std::move(log)),
      notice_(std::move(notice)),
      matrices_(std::make_unique<Matrices>()) {
  if (!full_size_) {
    matrices_->fixed_in = std::make_unique<picture::PictureMatrix>();
    matrices_->fixed_out = std::make_unique<picture::PictureMatrix>();
  }
}

Session::~Session() = default;

picture::Extent Session::extent() const {
  return full_size_ ? picture_size_ : picture::clip(picture_size_);
}

// A fixed 400 x 300 matrix, or one sized to the whole picture (made again when its size changes).
picture::MatrixView Session::matrix(std::unique_ptr<picture::PictureMatrix>& fixed,
                                    picture::DynamicMatrix& full) {
  if (!full_size_) return picture::view(*fixed, extent());
  if (full.width() != picture_size_.width || full.height() != picture_size_.height)
    full = picture::DynamicMatrix(picture_size_.width, picture_size_.height);
  return full.view();
}

picture::MatrixView Session::input_matrix() {
  return matrix(matrices_->fixed_in, matrices_->full_in);
}

picture::MatrixView Session::output_matrix() {
  return matrix(matrices_->fixed_out, matrices_->full_out);
}

picture::ConstMatrixView Session::input_view() const {
  return full_size_ ? matrices_->full_in.view()
                    : picture::view(std::as_const(*matrices_->fixed_in), extent());
}

picture::ConstMatrixView Session::output_view() const {
  return full_size_ ? matrices_->full_out.view()
                    : picture::view(std::as_const(*matrices_->fixed_out), extent());
}

void Session::open(const std::string& path) {
  open_file_name_ = path;
  input_.load(path);
  picture_size_ = {input_.width(), input_.height()};
  log_(picture::text::kOpened);
}

void Session::gray_load() {
  // With nothing opened the extent is empty: nothing is read or drawn, the line is still logged.
  if (input_.empty()) {
    log_(picture::text::kGrayLoaded);
    return;
  }
  // An icon or a metafile stops here, before the log line and before a matrix of its size is made.
  auto& bitmap = input_.bitmap();
  const auto in = input_matrix();
  picture::gray_from(bitmap, in, matrices_->gray_tables);
  log_(picture::text::kGrayLoaded);
  picture::draw_into(bitmap, picture::as_const(in), matrices_->gray_tables);
}

picture::MatrixView Session::transform_blocks(const transform::Settings& settings, bool proof,
                                              Progress* progress, double from, double to) {
  auto& m = *matrices_;
  transform::build_kernels(settings.kind, m.kernel, m.forward, m.inverse);
  if (proof)
    for (const auto& line : transform::proof_lines(m.kernel)) log_(line);
  const transform::KernelRefs kernels{m.kernel, m.forward, m.inverse};
  const auto out = output_matrix();
  if (progress) progress->update(from);
  run_pipeline(input_matrix(), out, kernels, settings);
  if (progress) progress->update(to);
  return out;
}

void Session::compute(const transform::Settings& settings) {
  transform_blocks(settings, false, nullptr, 0.0, 1.0);
}

void Session::run(const transform::Settings& settings, bool proof, Progress* progress, double from,
                  double to) {
  output_.load(open_file_name_);
  const auto out = transform_blocks(settings, proof, progress, from, to);
  // Drawn over the input picture's extent; an icon or metafile fails here, after the pipeline.
  if (out.width > 0 && out.height > 0)
    picture::draw_into(output_.bitmap(), picture::as_const(out), matrices_->gray_tables);
  log_(transform::completion_line(settings.kind));
}

analysis::Figures Session::figures() const {
  return analysis::error_figures(input_view(), output_view(), notice_);
}

void Session::analyse() {
  for (const auto& line : analysis::figure_lines(figures())) log_(line);
}

}  // namespace blocklab::cli
