// What the study window reads from the main form, as its own copies: the picture's extent (and
// its whole size, when it is cut), the
// gray levels it studies, the output matrix as a Run would start from it, and the settings of
// the transform, mode, N and PLUS controls. Reading never changes the form.
#pragma once

#include <QString>
#include <memory>

#include "picture/matrix.h"
#include "transform/pipeline.h"

class TForm1;

namespace blocklab::app::study {

// Where the gray levels come from.
enum class GraySource {
  None,     // no picture is open
  Matrix,   // Input_Matrix, which Gray/Load filled from the picture now shown
  Picture,  // the opened picture's pixels, converted as Gray/Load would (not done yet)
};

struct FormPictures {
  picture::Extent extent;  // Image1's picture, cut to 400 x 300
  picture::Extent whole;   // Image1's picture as opened
  GraySource source = GraySource::None;
  // Copies: the gray levels to study, and Output_Matrix as it stands (a Run keeps the cells
  // outside whole blocks, and writes nothing at all in an unknown mode).
  std::shared_ptr<const picture::PictureMatrix> input;
  std::shared_ptr<const picture::PictureMatrix> output;
};

// The form's settings as the study follows them: the DFT while no transform is selected.
struct FormSettings {
  transform::Kind kind = transform::Kind::Dft;
  transform::Mode mode = transform::Mode::Roundtrip;
  int keep = 3;
  bool plus = false;
  bool operator==(const FormSettings&) const = default;
};

FormPictures read_pictures(const TForm1& form);
FormSettings read_settings(const TForm1& form);

// "DCT · 轉換加反轉換 · N=3 · PLUS 關", as the form's controls read, the transform by its proper
// name.
QString settings_text(const TForm1& form);

}  // namespace blocklab::app::study
