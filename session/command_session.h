// The command session: Open → Gray/Load → Run → Analyse, written once for the window and
// blocklab-cli. The session keeps no pictures or matrices of its own; it works over the front
// end's, through a Workspace, and logs through a sink of UTF-8 lines. Each step fails at the
// same place with the same text whichever front end calls it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analysis/error_figures.h"
#include "graphics/bitmap.h"
#include "picture/gray.h"
#include "picture/matrix.h"
#include "transform/pipeline.h"

namespace blocklab::session {

// What the front end holds: the input and output pictures and the matrices over them.
class Workspace {
 public:
  // The part of the input picture the commands walk.
  virtual picture::Extent extent() const = 0;
  // Loads the file opened last into the input picture (Open), or into the output picture (Run).
  virtual void load_input() = 0;
  virtual void load_output() = 0;
  // The pictures' bitmaps to read and draw on; an icon or a metafile throws.
  virtual graphics::Bitmap& input_bitmap() = 0;
  virtual graphics::Bitmap& output_bitmap() = 0;
  // The matrices over the extent, to fill, and as they stand.
  virtual picture::MatrixView input_matrix() = 0;
  virtual picture::MatrixView output_matrix() = 0;
  virtual picture::ConstMatrixView input_view() const = 0;
  virtual picture::ConstMatrixView output_view() const = 0;
  // A picture was drawn: the window shows both again.
  virtual void drawn() {}

 protected:
  ~Workspace() = default;
};

// The kernel, the block step's scratch and the gray tables, held by the front end.
struct Matrices {
  transform::RealMatrix8& kernel;
  transform::ComplexMatrix8& forward;
  transform::ComplexMatrix8& inverse;
  transform::Scratch scratch;
  picture::GrayTables& gray_tables;
};

// A logged line is a text, or a line of figures that the window writes in the user's locale.
enum class Line { text, figures };
using LogSink = std::function<void(const std::string& line, Line kind)>;
// Called just before the blocks run and just after.
enum class Blocks { starting, done };
using BlockProgress = std::function<void(Blocks)>;

class CommandSession {
 public:
  CommandSession(Workspace& workspace, const Matrices& matrices, LogSink log,
                 analysis::NoticeSink notice);

  // Open: loads the file into the input picture and logs "開檔完成".
  void open();
  // Gray/Load: fills the input matrix from the input picture, logs its line, redraws it in gray.
  // With nothing opened the extent is empty: nothing is read or drawn, the line is still logged.
  void gray_load();
  // Run: reloads the output picture, builds the kernel (logging the Proof listing when asked),
  // runs the blocks, draws the output matrix and logs the completion line. Without a transform
  // (the window's group with no item selected) only the output picture is reloaded and drawn.
  void run(const std::optional<transform::Settings>& settings, bool proof,
           const BlockProgress& progress = {});
  // Analyse: logs the six lines of the error figures.
  void analyse();

  // Run's steps, each on its own.
  void build_kernel(transform::Kind kind, bool proof);
  void run_blocks(const transform::Settings& settings, const BlockProgress& progress = {});
  // Draws the input (Gray/Load) or the output matrix (Run) into its picture over the extent;
  // the bitmap is asked for only when there is a pixel to draw.
  void draw_input();
  void draw_output();

  analysis::Figures figures() const;

 private:
  void log(const std::string& line) const { log_(line, Line::text); }
  void log_figures(const std::vector<std::string>& lines) const;

  Workspace& workspace_;
  Matrices matrices_;
  LogSink log_;
  analysis::NoticeSink notice_;
};

}  // namespace blocklab::session
