// The state the window's commands work on, held without a window: the input and output pictures,
// the input and output matrices, and the log. The commands are the window's own command session
// (session/command_session.h) over these pictures and matrices, logging through a sink. Matrices
// are the window's fixed 400 x 300 (the picture's top-left part is used), or sized to the whole
// picture in full-size mode.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analysis/error_figures.h"
#include "graphics/picture.h"
#include "picture/matrix.h"
#include "session/command_session.h"
#include "transform/pipeline.h"

namespace blocklab::cli {

class Progress;

using LogSink = std::function<void(const std::string&)>;

class Session : private session::Workspace {
 public:
  Session(bool full_size, LogSink log, analysis::NoticeSink notice);
  ~Session();

  // Open: loads path into the input picture, then logs "開檔完成".
  void open(const std::string& path);
  // Gray/Load: fills the input matrix from the input picture, logs its line, redraws it in gray.
  void gray_load();
  // Run: reloads the output picture from the opened file, builds the kernel (logging the Proof
  // listing when asked), runs the blocks, draws the output matrix into the output picture and
  // logs the completion line.
  // Progress moves from `from` to `to` across the pipeline.
  void run(const transform::Settings& settings, bool proof, Progress* progress = nullptr,
           double from = 0.0, double to = 1.0);
  // Analyse: logs the six lines of the error figures.
  void analyse();

  // The kernel build and the block pipeline alone, without pictures or log: what the sweep needs.
  void compute(const transform::Settings& settings);
  analysis::Figures figures() const;

  // The part of the input picture the commands walk: its size, clipped unless full-size.
  picture::Extent extent() const override;
  // The size of the picture opened last, whatever part of it the commands walk.
  picture::Extent picture_size() const { return picture_size_; }
  picture::ConstMatrixView input_view() const override;
  picture::ConstMatrixView output_view() const override;

  graphics::Picture& input_picture() { return input_; }
  graphics::Picture& output_picture() { return output_; }
  // Frees a picture once nothing will read it again; the extent stays as it was.
  void release_input_picture() { input_.clear(); }
  void release_output_picture() { output_.clear(); }

 private:
  struct Matrices;

  picture::MatrixView matrix(std::unique_ptr<picture::PictureMatrix>& fixed,
                             picture::DynamicMatrix& full);
  picture::MatrixView input_matrix() override;
  picture::MatrixView output_matrix() override;
  void load_input() override;
  void load_output() override;
  graphics::Bitmap& input_bitmap() override { return input_.bitmap(); }
  graphics::Bitmap& output_bitmap() override { return output_.bitmap(); }

  bool full_size_;
  std::string open_file_name_;
  picture::Extent picture_size_;  // of the input picture, read when it was opened
  graphics::Picture input_, output_;
  std::unique_ptr<Matrices> matrices_;
  session::CommandSession commands_;
};

}  // namespace blocklab::cli
