// The window's command session over pictures and matrices held without a window, either the
// window's fixed 400 x 300 or sized to the whole picture.
#include "cli/session.h"

#include <utility>

#include "cli/progress.h"

namespace blocklab::cli {

// The window's two fixed matrices (zero at start), or two sized to the picture.
struct Session::Matrices {
  // The fixed_* matrices exist only when not full-size, made in the constructor; the full_*
  // matrices are used only in full-size mode and are resized by matrix().
  std::unique_ptr<picture::PictureMatrix> fixed_in, fixed_out;
  picture::DynamicMatrix full_in, full_out;
  transform::RealMatrix8 kernel{}, work{}, coefficient{};
  transform::ComplexMatrix8 forward{}, inverse{}, complex_work{}, complex_coefficient{};
  picture::GrayTables gray_tables;

  // Returns references to these members, so they must outlive commands_; matrices_ is declared
  // before commands_, so it is built first and destroyed last.
  session::Matrices refs() {
    return {kernel,
            forward,
            inverse,
            {work, coefficient, complex_work, complex_coefficient},
            gray_tables};
  }
};

// The log adapter drops the session's line kind and passes only the text to log.
Session::Session(bool full_size, LogSink log, analysis::NoticeSink notice)
    : full_size_(full_size),
      matrices_(std::make_unique<Matrices>()),
      commands_(
          *this, matrices_->refs(),
          [log = std::move(log)](const std::string& line, session::Line) { log(line); },
          std::move(notice)) {
  if (!full_size_) {
    matrices_->fixed_in = std::make_unique<picture::PictureMatrix>();
    matrices_->fixed_out = std::make_unique<picture::PictureMatrix>();
  }
}

Session::~Session() = default;

picture::Extent Session::extent() const {
  // In fixed mode the walked part is the picture's size clipped by picture::clip.
  return full_size_ ? picture_size_ : picture::clip(picture_size_);
}

// A fixed 400 x 300 matrix, or one sized to the whole picture (made again when its size changes).
picture::MatrixView Session::matrix(std::unique_ptr<picture::PictureMatrix>& fixed,
                                    picture::DynamicMatrix& full) {
  if (!full_size_) return picture::view(*fixed, extent());
  // The full matrix is made again only when the picture's size changes: a 640 x 480 picture
  // followed by an 800 x 600 one gives a new matrix.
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
  // The const views never resize; in full-size mode they show full_in and full_out as last sized.
  return full_size_ ? matrices_->full_in.view()
                    : picture::view(std::as_const(*matrices_->fixed_in), extent());
}

picture::ConstMatrixView Session::output_view() const {
  return full_size_ ? matrices_->full_out.view()
                    : picture::view(std::as_const(*matrices_->fixed_out), extent());
}

void Session::load_input() {
  input_.load(open_file_name_);
  // Only loading the input sets picture_size_; load_output leaves it as it is.
  picture_size_ = {input_.width(), input_.height()};
}

void Session::load_output() { output_.load(open_file_name_); }

void Session::open(const std::string& path) {
  // Set before commands_.open(), which loads through load_input and load_output, both reading
  // open_file_name_.
  open_file_name_ = path;
  commands_.open();
}

void Session::gray_load() { commands_.gray_load(); }

void Session::compute(const transform::Settings& settings) {
  commands_.build_kernel(settings.kind, false);
  commands_.run_blocks(settings);
}

void Session::run(const transform::Settings& settings, bool proof, Progress* progress, double from,
                  double to) {
  const auto moved = [&](session::Blocks step) {
    // The pipeline's starting step moves progress to from, and every other step moves it to to.
    if (progress) progress->update(step == session::Blocks::starting ? from : to);
  };
  commands_.run(settings, proof, moved);
}

analysis::Figures Session::figures() const { return commands_.figures(); }

void Session::analyse() { commands_.analyse(); }

}  // namespace blocklab::cli
